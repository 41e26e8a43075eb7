/*
 * Shows a modal message box in the client's style and reports the user's answer. The box gets its
 * title, text and style sheet, then an icon and buttons chosen by the kind, and exec blocks until
 * the user closes it.
 */
#include "messagebox.h"

#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The label and icon rules select the toolkit's own object names for QMessageBox parts.
const char *const kStyle =
    "QMessageBox { background: white; border: 1px solid #C9D6E3; }"
    "QMessageBox QLabel { color: #333333; font-size: 15px; }"
    "QMessageBox QLabel#qt_msgbox_label { min-width: 260px; padding: 12px 8px 6px 8px; }"
    "QMessageBox QLabel#qt_msgboxex_icon_label { padding: 12px 0 0 12px; }"
    "QMessageBox QPushButton { background: #328BE5; color: white; border: none; border-radius: 4px;"
    " padding: 6px 20px; min-width: 60px; font-size: 14px; }"
    "QMessageBox QPushButton:hover { background: #2A78C8; }"
    "QMessageBox QPushButton:focus { border: 2px solid #1B5A99; }"
    "QMessageBox QPushButton[secondary=\"true\"] { background: white; color: #328BE5; border: 1px solid #328BE5; }";

} // namespace

bool ShowClientMessage(QWidget *parent, MessageKind kind, const QString &title, const QString &text)
{
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("ClientMessageBox"));
    box.setWindowTitle(title);
    box.setText(text);
    box.setStyleSheet(QLatin1String(kStyle));
    switch (kind) {
    case MessageKind::Information:
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MessageKind::Question:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // The last style rule matches this property, so No is drawn outlined against the filled
        // Yes.
        box.button(QMessageBox::No)->setProperty("secondary", true);
        break;
    }
    for (QAbstractButton *button : box.buttons())
        button->setIcon(QIcon()); // text only, as the client's other buttons
    const int answer = box.exec();
    // Only a question yields a real answer: Yes gives true and anything else false. Information
    // and error boxes always return true.
    return kind == MessageKind::Question ? answer == QMessageBox::Yes : true;
}
