#pragma once

#include <QDialog>

class QFormLayout;

namespace orvanto {

class EngineBundle;

// Name, version and maker, and the version of each engine found in the bundle: an outdated
// engine is the first thing to look for when downloads fail.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    AboutDialog(const EngineBundle& bundle, QWidget* parent = nullptr);

private:
    void readVersion(QFormLayout* form, const QString& name, const QString& program,
                     const QString& versionOption);
};

} // namespace orvanto
