/*
 * Holds a picture and a pixmap of it rendered at the control's size. Each layout setter drops that
 * pixmap through forgetRendered. paintEvent rebuilds it through rendered() only when the size or
 * device pixel ratio has changed, and otherwise just copies it. A left press arms the control;
 * mouseDown and mouseUp are sent for every left press and release, and clicked only when an armed
 * press is released inside.
 */
#include "widgets/timage.h"

#include <QMouseEvent>
#include <QPainter>

TImage::TImage(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
}

void TImage::setPicture(const QIcon &picture)
{
    m_picture = picture;
    forgetRendered();
    update();
}

void TImage::setPicture(const QString &resourcePath)
{
    m_picturePath = resourcePath;
    setPicture(QIcon(resourcePath));
}

void TImage::setTiled(bool tiled)
{
    m_tiled = tiled;
    forgetRendered();
    update();
}

void TImage::setCover(bool cover)
{
    m_cover = cover;
    forgetRendered();
    update();
}

void TImage::setPictureSize(const QSize &size)
{
    m_pictureSize = size;
    forgetRendered();
    update();
}

void TImage::setPressed(bool pressed)
{
    // An unchanged state returns early and costs no repaint.
    if (m_pressed == pressed)
        return;
    m_pressed = pressed;
    update();
}

const QPixmap &TImage::rendered()
{
    const qreal dpr = devicePixelRatioF();
    // The cache is reused only while its logical size equals the widget's and the pixel ratio
    // matches; a 100x40 control moved to a ratio-2 screen is rebuilt.
    if (!m_rendered.isNull() && m_rendered.deviceIndependentSize().toSize() == size() &&
        qFuzzyCompare(m_rendered.devicePixelRatio(), dpr))
        return m_rendered;
    // Sized in device pixels: 100x40 at ratio 1.5 gives a 150x60 pixmap that still covers 100x40
    // logical pixels.
    m_rendered = QPixmap((QSizeF(size()) * dpr).toSize());
    m_rendered.setDevicePixelRatio(dpr);
    m_rendered.fill(Qt::transparent);
    QPainter painter(&m_rendered);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect area = rect();
    if (m_tiled) {
        // Tiles use the icon's first listed size, or 64x64 when it lists none.
        const QSize natural = m_picture.availableSizes().value(0, QSize(64, 64));
        painter.drawTiledPixmap(area, m_picture.pixmap(natural));
    } else if (m_cover) {
        const QSize natural = m_picture.availableSizes().value(0, area.size());
        // A 400x300 picture in a 200x200 area scales to 266x200 and is placed at x -33, so equal
        // strips are cut from both sides.
        const QSize covering = natural.scaled(area.size(), Qt::KeepAspectRatioByExpanding);
        const QPixmap picture = m_picture.pixmap(covering, dpr);
        painter.drawPixmap(QRect(QPoint((area.width() - covering.width()) / 2, (area.height() - covering.height()) / 2),
                                 covering),
                           picture);
    } else if (m_pictureSize.isValid()) {
        // A picture size larger than the area gives negative offsets, and the overhang is clipped.
        const QRect centred(area.x() + (area.width() - m_pictureSize.width()) / 2,
                            area.y() + (area.height() - m_pictureSize.height()) / 2,
                            m_pictureSize.width(), m_pictureSize.height());
        painter.drawPixmap(centred, m_picture.pixmap(m_pictureSize));
    } else {
        m_picture.paint(&painter, area, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    }
    return m_rendered;
}

void TImage::paintEvent(QPaintEvent *)
{
    // An empty picture or a zero size paints nothing, so rendered() is never asked for an empty
    // pixmap.
    if (m_picture.isNull() || size().isEmpty())
        return;
    QPainter painter(this);
    // When pressed, the pixmap is shifted by one pixel, and its last column and row fall outside
    // and are clipped.
    painter.drawPixmap(m_pressed ? QPoint(1, 1) : QPoint(), rendered());
}

void TImage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_armed = true;
    Q_EMIT mouseDown(event->position());
}

void TImage::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Dragging off the control before releasing still sends mouseUp but cancels the click.
    const bool inside = rect().contains(event->position().toPoint());
    const bool wasArmed = m_armed;
    m_armed = false;
    Q_EMIT mouseUp(event->position());
    if (wasArmed && inside)
        Q_EMIT clicked();
}

void TImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked();
}

void TImage::enterEvent(QEnterEvent *)
{
    Q_EMIT mouseEntered();
}

void TImage::leaveEvent(QEvent *)
{
    Q_EMIT mouseLeft();
}
