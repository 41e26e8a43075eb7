// Renders the application's SVG icon as PNG files of the hicolor sizes, for
// installing: render_icon SVG OUTDIR SIZE... writes OUTDIR/SIZExSIZE/quillmoor.png.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Draws the SVG named first on the command line into a transparent square image for each size that
// follows, and saves each as a PNG in a folder of its own under the output folder. It returns 2
// when fewer than three arguments follow the program name, 1 when the SVG can't be read or a PNG
// can't be written, and 0 otherwise.
int main(int argc, char *argv[])
{
    // Set before the application is made, so that rendering runs on the offscreen platform with no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: render_icon SVG OUTDIR SIZE...\n");
        return 2;
    }
    QSvgRenderer svg(args[1]);
    if (!svg.isValid()) {
        std::fprintf(stderr, "render_icon: cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    for (qsizetype i = 3; i < args.size(); ++i) {
        const int size = args[i].toInt();
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        painter.end();
        // For example, OUTDIR "icons" and size 48 give the folder "icons/48x48".
        const QString folder = QStringLiteral("%1/%2x%2").arg(args[2]).arg(size);
        QDir().mkpath(folder);
        if (!image.save(folder + QStringLiteral("/quillmoor.png"))) {
            std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
