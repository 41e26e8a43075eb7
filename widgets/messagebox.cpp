#include "widgets/messagebox.h"

#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBoundaryFinder>

namespace {

const char *const kStyle =
    "QMessageBox { background: white; border: 1px solid #C9D6E3; }"
    "QMessageBox QLabel { color: #333333; font-size: 15px; }"
    // No least width on the text itself: the box sizes and wraps the text
    // from its natural width, which a fixed least width would replace (a
    // long text then stayed on one line and was cut).  Short texts get
    // their width from the button row instead.
    "QMessageBox QLabel#qt_msgbox_label { padding: 12px 8px 6px 8px; }"
    "QMessageBox QDialogButtonBox { min-width: 260px; }"
    "QMessageBox QLabel#qt_msgboxex_icon_label { padding: 12px 0 0 12px; }"
    "QMessageBox QPushButton { background: #328BE5; color: white; border: none; border-radius: 4px;"
    " padding: 6px 20px; min-width: 60px; font-size: 14px; }"
    "QMessageBox QPushButton:hover { background: #2A78C8; }"
    "QMessageBox QPushButton:focus { border: 2px solid #1B5A99; }"
    "QMessageBox QPushButton[secondary=\"true\"] { background: white; color: #328BE5; border: 1px solid #328BE5; }";

// The box wraps its text where lines may break (between Chinese
// characters, after blanks and "/"), so a run without such a place, a long
// folder name say, would be cut at the box's edge.  A run longer than
// kLongestRun characters gets a zero width space every kStep characters,
// which lets it wrap and fill its lines; shorter words stay whole.
QString WithBreaksInLongRuns(const QString &text)
{
    constexpr qsizetype kLongestRun = 32;
    constexpr qsizetype kStep = 8;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    QString out;
    out.reserve(text.size() + text.size() / kStep);
    qsizetype start = 0;
    for (qsizetype end = lines.toNextBoundary(); end != -1 && start < text.size(); end = lines.toNextBoundary()) {
        const qsizetype step = end - start > kLongestRun ? kStep : end - start;
        for (qsizetype at = start; at < end; at += step) {
            if (at > start)
                out += QChar(0x200B);
            out += text.mid(at, qMin(step, end - at));
        }
        start = end;
    }
    return out;
}

} // namespace

bool ShowClientMessage(QWidget *parent, MessageKind kind, const QString &title, const QString &text)
{
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("ClientMessageBox"));
    box.setWindowTitle(title);
    // Texts can carry addresses and paths from outside: never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(WithBreaksInLongRuns(text));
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
        box.button(QMessageBox::No)->setProperty("secondary", true);
        break;
    }
    for (QAbstractButton *button : box.buttons())
        button->setIcon(QIcon()); // text only, as the client's other buttons
    const int answer = box.exec();
    return kind == MessageKind::Question ? answer == QMessageBox::Yes : true;
}
