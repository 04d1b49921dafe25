#include "Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "toolkit/Look.h"

namespace frontend {
namespace {

QPixmap blank(int width, int height, const QColor& ground)
{
    QPixmap picture(width, height);
    picture.fill(ground);
    return picture;
}

}  // namespace

// A beam fanning from a focal spot onto a compressed breast, over the product name.
QPixmap LogoPicture(int width, int height)
{
    QPixmap picture = blank(width, height, QColor(250, 250, 255));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF focus(width * 0.22, height * 0.12);
    QLinearGradient beam(focus, QPointF(focus.x(), height * 0.7));
    beam.setColorAt(0, QColor(255, 230, 120, 230));
    beam.setColorAt(1, QColor(255, 200, 60, 60));
    QPainterPath cone;
    cone.moveTo(focus);
    cone.lineTo(width * 0.12, height * 0.62);
    cone.lineTo(width * 0.82, height * 0.62);
    cone.closeSubpath();
    painter.fillPath(cone, beam);
    painter.setBrush(QColor(230, 80, 40));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(focus, 5, 5);
    QPainterPath breast;
    breast.moveTo(width * 0.12, height * 0.48);
    breast.lineTo(width * 0.62, height * 0.48);
    breast.cubicTo(width * 0.80, height * 0.48, width * 0.80, height * 0.62, width * 0.62, height * 0.62);
    breast.lineTo(width * 0.12, height * 0.62);
    breast.closeSubpath();
    painter.fillPath(breast, QColor(250, 200, 190));
    painter.setPen(QPen(QColor(150, 90, 80), 1.5));
    painter.drawPath(breast);
    painter.setPen(QPen(QColor(60, 60, 160), 3));
    painter.drawLine(QPointF(width * 0.08, height * 0.665), QPointF(width * 0.86, height * 0.665));
    painter.setPen(QColor(20, 40, 140));
    painter.setFont(toolkit::timesNewRoman(15.75, true, true));
    painter.drawText(QRectF(0, height * 0.70, width, height * 0.28), Qt::AlignCenter, QStringLiteral("AGD"));
    return picture;
}

// Three depth-dose curves falling off with depth, in the colours of the results graph.
QPixmap DecorationPicture(int width, int height)
{
    QPixmap picture = blank(width, height, Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(QRectF(0.5, 0.5, width - 1, height - 1));
    const QColor colours[3] = {QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 128, 128)};
    for (int curve = 0; curve < 3; ++curve) {
        QPainterPath path;
        for (int i = 0; i <= 20; ++i) {
            const double x = 4 + (width - 8) * i / 20.0;
            const double y = 4 + (height - 8) * (1 - std::exp(-(i / 20.0) * (1.6 + 0.4 * curve))) * 0.95;
            if (i == 0)
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
        }
        painter.setPen(QPen(colours[curve], 2));
        painter.drawPath(path);
    }
    return picture;
}

// An open door with an arrow leaving through it.
QPixmap ByePicture(int width, int height)
{
    QPixmap picture = blank(width, height, toolkit::lightYellow);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF door(width * 0.18, height * 0.12, width * 0.42, height * 0.76);
    painter.setPen(QPen(QColor(90, 60, 30), 2));
    painter.setBrush(QColor(200, 150, 90));
    painter.drawRect(door);
    painter.setPen(QPen(QColor(200, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
    const double y = height * 0.5;
    painter.drawLine(QPointF(width * 0.40, y), QPointF(width * 0.86, y));
    painter.drawLine(QPointF(width * 0.86, y), QPointF(width * 0.72, y - height * 0.14));
    painter.drawLine(QPointF(width * 0.86, y), QPointF(width * 0.72, y + height * 0.14));
    return picture;
}

// A small phantom block under a beam, with a warning triangle.
QPixmap DontTouchPicture(int width, int height)
{
    QPixmap picture = blank(width, height, QColor(240, 240, 240));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(width * 0.5, height * 0.08);
    triangle.lineTo(width * 0.92, height * 0.88);
    triangle.lineTo(width * 0.08, height * 0.88);
    triangle.closeSubpath();
    painter.fillPath(triangle, QColor(255, 210, 0));
    painter.setPen(QPen(Qt::black, 2));
    painter.drawPath(triangle);
    painter.setFont(toolkit::timesNewRoman(14.25, true));
    painter.drawText(QRectF(0, height * 0.30, width, height * 0.58), Qt::AlignCenter, QStringLiteral("!"));
    return picture;
}

}  // namespace frontend
