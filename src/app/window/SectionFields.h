#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace orvanto {

class DisclosureButton;
class DownloadModel;

// "Seulement un extrait…" folds out a start and an end, to take only part of the media.
// Folding it away clears both, so that no hidden bound ever applies. A whole playlist takes
// no extract: the fields are then unavailable and a line says why.
class SectionFields : public QWidget
{
    Q_OBJECT

public:
    SectionFields(DownloadModel& model, QWidget* parent = nullptr);

signals:
    // Return in either field: start, as from the link field.
    void submitted();

private:
    void makeBounds();
    QLineEdit* makeField(const QString& name, const QString& example, const QString& meaning);
    void bind();
    void fold(bool out);
    void pressed(bool out);
    void showSection();
    void showPlaylist();

    DownloadModel& m_model;
    DisclosureButton* m_toggle;
    QLabel* m_reason;
    QWidget* m_bounds = nullptr;
    QLineEdit* m_start = nullptr;
    QLineEdit* m_end = nullptr;
};

} // namespace orvanto
