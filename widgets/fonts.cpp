/*
 * Sets up the shared look of the client's widgets. InstallFontSubstitutions maps the design's font
 * family names to the first installed CJK family, so that the "微软雅黑" fonts DesignFont builds draw
 * with a font that exists. The remaining helpers fill backgrounds through a palette or a scoped
 * style sheet rule, style the two button kinds, and build a page's side tree with elided items
 * shown as tooltips.
 */
#include "widgets/fonts.h"

#include "widgets/elidedtext.h"

#include <QTreeWidget>

#include <QFont>
#include <QFontDatabase>
#include <QStringList>
#include <QPushButton>
#include <QWidget>

void InstallFontSubstitutions()
{
    const QStringList candidates = {QStringLiteral("Noto Sans CJK SC"),
                                    QStringLiteral("Noto Sans SC"),
                                    QStringLiteral("WenQuanYi Micro Hei"),
                                    QStringLiteral("Droid Sans Fallback")};
    const QStringList installed = QFontDatabase::families();
    // Candidates are tried in list order and only the first installed one is used, because the
    // return below ends the search; with none installed, no substitution is added and the design
    // names fall back to the toolkit's default matching.
    for (const QString &family : candidates) {
        if (!installed.contains(family))
            continue;
        for (const QString &designed : {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                                        QStringLiteral("黑体"), QStringLiteral("SimHei")})
            QFont::insertSubstitution(designed, family);
        // The generic "Sans Serif" family is sent to the same CJK font, so that text in default
        // fonts also gets its Chinese glyphs there.
        QFont::insertSubstitution(QStringLiteral("Sans Serif"), family);
        return;
    }
}

QFont DesignFont(int pixels, bool bold)
{
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void SetBackground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void StyleActionButton(QPushButton *button)
{
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: #328BE5; color: white; border: none; border-radius: 4px;"
        " font-size: 15px; } QPushButton:hover { background: #4A9BEB; }"
        " QPushButton:pressed { background: #2A77C4; }"));
}

void StyleSecondaryButton(QPushButton *button)
{
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: white; color: #328BE5; border: 1px solid #328BE5;"
        " border-radius: 4px; font-size: 15px; } QPushButton:hover { background: #EEF5FD; }"));
}

QWidget *MakeColourBox(QWidget *parent, const QString &name, const QString &colour)
{
    auto *box = new QWidget(parent);
    box->setObjectName(name);
    // A plain QWidget paints a style sheet background only with this attribute set; without it the
    // box would stay transparent.
    box->setAttribute(Qt::WA_StyledBackground);
    // The rule is scoped by the object name, so the colour stays on the box and does not cascade
    // to widgets placed inside it.
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; }").arg(name, colour));
    return box;
}

QTreeWidget *MakeSideTree(QWidget *page, const QString &name)
{
    auto *tree = new QTreeWidget(page);
    tree->setObjectName(name);
    tree->setHeaderHidden(true);
    tree->setGeometry(0, 0, 256, 560);
    tree->setExpandsOnDoubleClick(false);
    tree->setStyleSheet(QStringLiteral("QTreeWidget { border: none; border-right: 1px solid #DBE6F1;"
                                       " font-size: 15px; background: white; }"));
    ShowElidedItemsAsToolTips(tree);
    return tree;
}
