#include "app/tform_pc_start.h"

#include "app/tform_windows_main.h"
#include "core/rules/placement.h"
#include "core/settings/appconfig.h"
#include "core/update/updateleftovers.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

TForm_pc_start::TForm_pc_start(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form_pc_start"));
    setWindowTitle(AppConfig::ProductName);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Window);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(620, 440);
    m_picture = QPixmap(QStringLiteral(":/images/splash.svg"));
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void TForm_pc_start::setLeftoverFolders(const QString &appDataFolder, const QString &clientFolder)
{
    m_appDataFolder = appDataFolder;
    m_clientFolder = clientFolder;
}

void TForm_pc_start::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // Run after the splash has been painted once, as the toolkit's show
    // handler would.
    QTimer::singleShot(0, this, &TForm_pc_start::FormShow);
}

namespace {

// Whether a window can be placed by the program.  A Wayland compositor
// places windows itself and ignores the positions a client asks for.
bool windowsCanBePlaced()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

void TForm_pc_start::FormShow()
{
    if (!m_main)
        return;
    if (windowsCanBePlaced()) {
        // The main window's show handler runs the start sequence to its end,
        // while the window still stands above the screen.
        m_main->show();
        RemoveUpdateLeftovers(m_appDataFolder, m_clientFolder);
        placeMainWindow();
    } else {
        // Where it cannot stand off the screen, the window is shown once the
        // sequence has ended, at the size the placement gives it.
        m_main->startOnce();
        RemoveUpdateLeftovers(m_appDataFolder, m_clientFolder);
        placeMainWindow();
        m_main->show();
    }
    m_main->Timer_Hide_Form_pc_start->start();
}

void TForm_pc_start::placeMainWindow()
{
    const QScreen *screen = m_main->screen();
    if (!screen)
        return;
    const QRect full = screen->geometry();
    const TaskbarRect taskbar = TaskbarFromGeometry(full, screen->availableGeometry());
    const QRect current(m_main->x() - full.x(), m_main->y() - full.y(), m_main->width(),
                        m_main->height());
    const QRect placed = PlaceBesideTaskbar(taskbar, full.size(), current);
    // On a screen smaller than the window's least size, the placed size wins.
    m_main->setMinimumSize(m_main->minimumSize().boundedTo(placed.size()));
    m_main->setGeometry(placed.translated(full.topLeft()));
}

void TForm_pc_start::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawTiledPixmap(rect(), m_picture);
}

void TForm_pc_start::closeEvent(QCloseEvent *event)
{
    event->accept();
    Q_EMIT closed();
}
