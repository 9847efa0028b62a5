/*
 * Draws a laid-out scene once onto the surface that suits the path: an SVG generator, or an image
 * that is then encoded. Both routes use the same source rectangle, so the two formats show the
 * same picture.
 */
#include "charts/FigureFile.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include "charts/ReportCharts.h"

namespace corvalith {

bool WriteSceneFigure(QGraphicsScene& scene, const QString& title, const QString& path,
                      QString& problem) {
    const QRectF source(0, 0, FigureWidth, FigureHeight);
    if (path.endsWith(".svg", Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(QSize(FigureWidth, FigureHeight));
        svg.setViewBox(source);
        svg.setResolution(96);
        svg.setTitle(title);
        QPainter painter;
        if (!painter.begin(&svg)) {
            problem = "cannot write " + path;
            return false;
        }
        scene.render(&painter, source, source);
        painter.end();
        // The render call returns no error, so the file itself is examined once the painter has
        // ended; a missing or empty file counts as a failed write.
        if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0) {
            problem = "cannot write " + path;
            return false;
        }
        return true;
    }
    QImage image(FigureWidth * PngScale, FigureHeight * PngScale, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The factor 10000 / 254 is inches per metre; the division comes last, so rounding costs less
    // than one dot.
    image.setDotsPerMeterX(96 * PngScale * 10000 / 254);
    image.setDotsPerMeterY(96 * PngScale * 10000 / 254);
    {
        // The painter must end before the image is saved, hence the inner scope.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        scene.render(&painter, QRectF(image.rect()), source);
    }
    if (!image.save(path, "PNG")) {
        problem = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace corvalith
