#pragma once

#include "widgets/Palette.h"

#include <QWidget>

class QCheckBox;
class QComboBox;

namespace orvanto {

class DownloadModel;
class ElidedLabel;
class LinkField;
class SectionFields;
class StyledButton;

// The card with the three numbered steps (link, format and extract, folder), the playlist
// choice and the start and cancel buttons, bound to the model both ways.
class StepsCard : public QWidget
{
    Q_OBJECT

public:
    StepsCard(DownloadModel& model, QWidget* parent = nullptr);

    // The discs behind the steps' numbers: the cyan at a tenth, in 8-bit channels as the window
    // has always drawn it.
    static inline const QColor badgeColour{Palette::cyan.red(), Palette::cyan.green(),
                                           Palette::cyan.blue(), 25};

    // The link field takes the focus, so typing or pasting right after launch goes there.
    void focusLink();

protected:
    void paintEvent(QPaintEvent* event) override;
    // The window gaining the focus (sent on to its widgets): a link waiting in the clipboard
    // fills an empty field.
    bool event(QEvent* event) override;

private:
    QWidget* stepHeading(const QString& number, const QString& title);
    QLayout* linkRow();
    QLayout* formatRow();
    QLayout* folderRow();
    QLayout* actionRow();
    void bind();
    void showRunning();
    void offerMendingAfterFailure();
    void showFolder();

    DownloadModel& m_model;
    LinkField* m_linkField;
    StyledButton* m_pasteButton;
    QComboBox* m_formatMenu;
    SectionFields* m_sectionFields;
    ElidedLabel* m_folderLabel;
    StyledButton* m_chooseButton;
    QCheckBox* m_playlistBox;
    StyledButton* m_startButton;
    StyledButton* m_cancelButton;
};

} // namespace orvanto
