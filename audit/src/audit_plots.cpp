#include "tolvan/audit/audit_plots.hpp"

#include "tolvan/dose/run_directory.hpp"
#include "tolvan/exchange/whole_file_writer.hpp"

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <memory>
#include <stdexcept>

namespace tolvan::audit {
namespace {

constexpr int width = 900, height = 600;
constexpr int left = 80, right = 30, top = 50, bottom = 70;

enum class Marker { Circle, Triangle };

struct Series {
    QString name;
    QColor colour;
    std::vector<std::pair<double, double>> points;
    Marker shape = Marker::Circle;
};

// A line through tabulated points, such as a reference level.
struct Curve {
    QString name;
    QColor colour;
    Qt::PenStyle style;
    std::vector<std::pair<double, double>> points;
};

// Fonts need a GUI application; the audit has none, so one without a screen is made.
void ensureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's notes about the desktop session (no runtime folder, no fonts configured) are
    // not the audit's business; its own messages go to standard error as before.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg || type == QtCriticalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    static int argc = 1;
    static char name[] = "tolvan-batch";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> application = std::make_unique<QGuiApplication>(argc, argv);
}

double niceStep(double range)
{
    const double raw = range / 6;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        if (raw <= m * power)
            return m * power;
    }
    return 10 * power;
}

void drawMarker(QPainter& painter, QPointF at, Marker shape, double size)
{
    if (shape == Marker::Circle) {
        painter.drawEllipse(at, size, size);
        return;
    }
    const QPointF corners[3] = {at + QPointF(0, -1.3 * size), at + QPointF(1.2 * size, size),
                                at + QPointF(-1.2 * size, size)};
    painter.drawPolygon(corners, 3);
}

QImage plot(const QString& title, const QString& yLabel, const std::vector<Series>& series,
            const std::vector<Curve>& curves, double yReference)
{
    double xMin = 0, xMax = 110, yMax = 0;
    for (const auto& s : series) {
        for (const auto& [x, y] : s.points) {
            xMax = std::max(xMax, x);
            yMax = std::max(yMax, y);
        }
    }
    for (const auto& c : curves) {
        for (const auto& [x, y] : c.points)
            yMax = std::max(yMax, y);
    }
    yMax = yMax > 0 ? yMax * 1.1 : 1.0;
    if (yReference > 0)
        yMax = std::max(yMax, yReference * 1.5);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(left, top, width - left - right, height - top - bottom);
    const auto at = [&](double x, double y) {
        return QPointF(area.left() + (x - xMin) / (xMax - xMin) * area.width(),
                       area.bottom() - y / yMax * area.height());
    };
    QFont font = painter.font();
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(QColor(220, 220, 220));
    const double xStep = niceStep(xMax - xMin), yStep = niceStep(yMax);
    for (double x = xMin; x <= xMax + 1e-9; x += xStep)
        painter.drawLine(at(x, 0), at(x, yMax));
    for (double y = 0; y <= yMax + 1e-9; y += yStep)
        painter.drawLine(at(xMin, y), at(xMax, y));
    painter.setPen(Qt::black);
    painter.drawRect(area);
    for (double x = xMin; x <= xMax + 1e-9; x += xStep) {
        painter.drawText(QRectF(at(x, 0).x() - 30, area.bottom() + 4, 60, 20), Qt::AlignCenter, QString::number(x));
    }
    for (double y = 0; y <= yMax + 1e-9; y += yStep) {
        painter.drawText(QRectF(4, at(0, y).y() - 10, left - 10, 20), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(y));
    }
    painter.drawText(QRectF(area.left(), height - 40, area.width(), 24), Qt::AlignCenter, "compressed thickness (mm)");
    painter.save();
    painter.translate(18, area.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-area.height() / 2, -12, area.height(), 24), Qt::AlignCenter, yLabel);
    painter.restore();
    font.setPixelSize(17);
    painter.setFont(font);
    painter.drawText(QRectF(0, 10, width, 28), Qt::AlignCenter, title);
    font.setPixelSize(14);
    painter.setFont(font);
    if (yReference > 0) {
        painter.setPen(QPen(Qt::gray, 1, Qt::DashLine));
        painter.drawLine(at(xMin, yReference), at(xMax, yReference));
    }
    int legend = 0;
    const auto legendMark = [&] { return QPointF(area.left() + 16, area.top() + 18 + 20 * legend++); };
    for (const auto& c : curves) {
        painter.setPen(QPen(c.colour, 1.5, c.style));
        for (std::size_t i = 1; i < c.points.size(); ++i)
            painter.drawLine(at(c.points[i - 1].first, c.points[i - 1].second),
                             at(c.points[i].first, c.points[i].second));
        const QPointF mark = legendMark();
        painter.drawLine(mark - QPointF(8, 0), mark + QPointF(8, 0));
        painter.setPen(Qt::black);
        painter.drawText(mark + QPointF(14, 5), c.name);
    }
    for (const auto& s : series) {
        painter.setPen(QPen(s.colour, 1.5));
        painter.setBrush(s.colour);
        for (const auto& [x, y] : s.points)
            drawMarker(painter, at(x, y), s.shape, 3.5);
        const QPointF mark = legendMark();
        drawMarker(painter, mark, s.shape, 4);
        painter.setPen(Qt::black);
        painter.drawText(mark + QPointF(14, 5), s.name + " (" + QString::number(s.points.size()) + ")");
    }
    painter.end();
    return image;
}

std::string pngBytes(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        throw std::runtime_error("a picture cannot be encoded");
    return std::string(png.constData(), static_cast<std::size_t>(png.size()));
}

// Encoded in memory, then written as every other output is (writeWholeFile): a link or
// a file planted at the picture's name is replaced, never written through.
void save(const QImage& image, const std::filesystem::path& file)
{
    tolvan::exchange::writeWholeFile(file, pngBytes(image));
}

std::vector<Curve> levelCurves(const std::vector<ReferenceLevel>& levels)
{
    static const QColor colours[] = {QColor(190, 30, 30), QColor(230, 150, 20), QColor(120, 60, 160),
                                     QColor(90, 90, 90)};
    std::vector<Curve> curves;
    for (const ReferenceLevel& level : levels) {
        if (level.to != ReferenceLevel::Applies::TwoDimensional)
            continue;
        const QColor colour = colours[std::min<std::size_t>(curves.size(), std::size(colours) - 1)];
        curves.push_back({QString::fromStdString(level.name) + " level (2D)", colour,
                          curves.empty() ? Qt::DashLine : Qt::DotLine, level.points});
    }
    return curves;
}

QColor deviceColour(std::size_t index)
{
    static const QColor palette[] = {
        QColor(31, 119, 180), QColor(255, 127, 14),  QColor(44, 160, 44),   QColor(214, 39, 40),  QColor(148, 103, 189),
        QColor(140, 86, 75),  QColor(227, 119, 194), QColor(127, 127, 127), QColor(188, 189, 34), QColor(23, 190, 207)};
    return palette[index % std::size(palette)];
}

// Per device and kind of exposure, one series of (thickness, value of the row).
std::vector<Series> byDevice(const std::vector<AuditRow>& rows,
                             const std::function<std::optional<double>(const AuditRow&)>& value)
{
    std::map<std::string, std::size_t> deviceIndex;
    std::map<std::pair<std::string, bool>, Series> series;
    for (const AuditRow& row : rows) {
        const std::optional<double> y = value(row);
        if (!row.thicknessRecordedMm || !y || !ofAPatient(row.outcome))
            continue;
        const std::size_t index = deviceIndex.emplace(row.device, deviceIndex.size()).first->second;
        const bool tomosynthesis = isTomosynthesis(row);
        Series& s = series[{row.device, tomosynthesis}];
        if (s.points.empty()) {
            const std::string name = row.device.empty() ? std::string("unknown device") : row.device;
            s.name = QString::fromStdString(name) + (tomosynthesis ? ", tomosynthesis" : ", 2D");
            s.colour = deviceColour(index);
            s.shape = tomosynthesis ? Marker::Triangle : Marker::Circle;
        }
        s.points.emplace_back(*row.thicknessRecordedMm, *y);
    }
    std::vector<Series> out;
    for (auto& [key, s] : series)
        out.push_back(std::move(s));
    return out;
}

// Fonts need a runtime folder of the desktop session; without one Qt would make its own in
// the temporary folder and leave it there. The audit lends it one of its own while it draws
// and puts the environment back as it was.
class RuntimeFolderForQt {
public:
    RuntimeFolderForQt() : folder_(false)
    {
        const char* was = std::getenv("XDG_RUNTIME_DIR");
        if (was)
            return;
        ::setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1);
        lent_ = true;
    }
    ~RuntimeFolderForQt()
    {
        if (lent_)
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    RuntimeFolderForQt(const RuntimeFolderForQt&) = delete;
    RuntimeFolderForQt& operator=(const RuntimeFolderForQt&) = delete;

private:
    tolvan::dose::RunDirectory folder_;
    bool lent_ = false;
};

}  // namespace

void writePlots(const std::vector<AuditRow>& rows, const std::vector<ReferenceLevel>& levels,
                const std::filesystem::path& folder)
{
    RuntimeFolderForQt runtime;
    ensureGuiApplication();
    Series unit{"unit's AGD", QColor(200, 80, 40), {}};
    Series system{"system's AGD", QColor(30, 90, 200), {}};
    Series ratio{"system / unit", QColor(40, 140, 60), {}};
    for (const AuditRow& row : rows) {
        if (!row.thicknessRecordedMm || !ofAPatient(row.outcome))
            continue;
        const double t = *row.thicknessRecordedMm;
        if (row.unitAgdMGy && *row.unitAgdMGy > 0)
            unit.points.emplace_back(t, *row.unitAgdMGy);
        if (row.systemAgdMGy)
            system.points.emplace_back(t, *row.systemAgdMGy);
        if (row.ratio)
            ratio.points.emplace_back(t, *row.ratio);
    }
    save(plot("Average glandular dose per exposure", "AGD (mGy)", {unit, system}, levelCurves(levels), 0),
         folder / "agd-vs-thickness.png");
    save(plot("System's AGD over the unit's", "ratio system / unit", {ratio}, {}, 1.0),
         folder / "ratio-vs-thickness.png");
}

ReportPictures drawReportPictures(const std::vector<AuditRow>& rows, const std::vector<ReferenceLevel>& levels)
{
    RuntimeFolderForQt runtime;
    ensureGuiApplication();
    const auto systemAgd = [](const AuditRow& r) { return r.systemAgdMGy; };
    const auto ratio = [](const AuditRow& r) { return r.ratio; };
    ReportPictures pictures;
    pictures.agdByDevice = pngBytes(plot("System's average glandular dose by device", "AGD (mGy)",
                                         byDevice(rows, systemAgd), levelCurves(levels), 0));
    pictures.ratioByDevice = pngBytes(
        plot("System's AGD over the unit's, by device", "ratio system / unit", byDevice(rows, ratio), {}, 1.0));
    return pictures;
}

}  // namespace tolvan::audit
