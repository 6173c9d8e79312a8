/*
 * Draws the visible series of a store as curves on a widget and turns mouse and keyboard input
 * into changes of the ranges in sight. The input handlers alter the state behind the view (a
 * following span, a fixed X range, a manual Y range) and ask for a repaint, and CurrentView
 * derives the ranges from that state. Paint lays out the plot for them, moves X onto a grid of
 * pixel columns, fits Y again and draws. It leaves the plot area and ranges in LastPlot and Shown,
 * from which pointer positions are mapped back to values; LastPlot stays invalid until the first
 * drawing.
 */
#include "plot/CPlotCanvas.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace
{
constexpr double Largest = std::numeric_limits<double>::max();
// Pixel coordinates are kept this far around the plot at most, so that a
// value like 1e308 still draws a straight line off the edge.
constexpr double PixelReach = 100000.0;
constexpr int MaxTicks = 60;

// Differences are taken of halves, so that a range from -1e308 to 1e308
// does not overflow.
double HalfSpan(double low, double high)
{
    return high / 2 - low / 2;
}

// A range that is ordered, finite and wide enough for doubles to tell its
// ends apart; a single value gets room around it.
void MakeSane(double& low, double& high)
{
    // NaN and infinities fail here first, since the comparisons below would not sort them out.
    if (!std::isfinite(low) || !std::isfinite(high)) {
        low = 0.0;
        high = 1.0;
        return;
    }
    if (high < low)
        std::swap(low, high);
    const double magnitude = std::max(std::abs(low), std::abs(high));
    // Relative to the larger end, so it works at any scale. 5 to 5 becomes 4.5 to 5.5, and 0 to 0,
    // where a tenth of the centre would be nothing, becomes -1 to 1.
    if (HalfSpan(low, high) <= magnitude * 1e-12) {
        const double centre = low / 2 + high / 2;
        const double room = centre != 0.0 ? std::abs(centre) * 0.1 : 1.0;
        low = std::max(-Largest, centre - room);
        high = std::min(Largest, centre + room);
    }
}

// Tick values at a 1, 2 or 5 times a power of ten step, about count of them.
std::vector<double> Ticks(double low, double high, int count, double& step)
{
    std::vector<double> ticks;
    // For 0 to 100 with a count of 4, rough is 25, power 10 and fraction 2.5, so the step is 20
    // and the ticks are 0, 20 and so on to 100: six rather than four.
    const double rough = HalfSpan(low, high) / count * 2;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    const double fraction = rough / power;
    step = (fraction < 1.5 ? 1.0 : fraction < 3.0 ? 2.0 : fraction < 7.0 ? 5.0 : 10.0) * power;
    // A span of zero ends up here with a step of 0, which would otherwise divide low below.
    if (!std::isfinite(step) || step <= 0.0)
        return ticks;
    // Each value is a multiple of the step instead of a running sum, so rounding errors do not
    // pile up along the axis. MaxTicks bounds the loop whatever the range.
    for (double k = std::ceil(low / step); ticks.size() < size_t(MaxTicks); k += 1.0) {
        const double value = k * step;
        if (value > high || !std::isfinite(value))
            break;
        // Turns a negative zero, which ceil gives for a low end just below zero, into a plain one.
        ticks.push_back(value == 0.0 ? 0.0 : value);
    }
    return ticks;
}

// The step decides the precision, so that neighbouring ticks get different texts without needless
// digits.
QString TickLabel(double value, double step)
{
    if (value == 0.0)
        return QStringLiteral("0");
    const double magnitude = std::max(std::abs(value), step);
    if (magnitude >= 1e7 || step < 1e-4) {
        // Enough significant digits to tell one step apart, plus one: 12000000 at a step of
        // 1000000 gives a ratio of 12, so 3 digits and the text 1.2e+07. A double carries no more
        // than 17 useful digits.
        const double digits = std::clamp(std::ceil(std::log10(magnitude / step)) + 1, 1.0, 17.0);
        return QString::number(value, 'g', int(digits));
    }
    // A step of 0.5 has a logarithm of about -0.3, floored to -1, so one decimal; a step of 20
    // gives none. The small addend keeps a power of ten whose logarithm comes out a hair too low
    // from gaining a decimal.
    const int decimals = std::max(0, -int(std::floor(std::log10(step) + 1e-9)));
    return QString::number(value, 'f', decimals);
}

// The shortest text that reads back as the same value.
QString ValueText(double value)
{
    // The longest shortest form of a double takes 24 characters, so the buffer suffices and the
    // conversion cannot run out of room.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return QString::fromLatin1(text, result.ptr - text);
}

QString XText(PlotSettings::Axis axis, double x)
{
    // The pointer mostly falls between two samples, while an index is a whole number, hence the
    // rounding.
    if (axis == PlotSettings::Axis::Index)
        return CPlotCanvas::tr("序号 %1").arg(ValueText(std::round(x)));
    return CPlotCanvas::tr("时间 %1 秒").arg(QString::number(x, 'f', 3));
}

// Plain red, green and blue without alpha; QColor ignores the alpha of a QRgb and makes them
// opaque. A list shorter than MaxSeries would still compile and leave the remaining series black.
const std::array<QRgb, CPlotSeriesStore::MaxSeries> Palette = {
    0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd, 0x8c564b, 0xe377c2, 0x7f7f7f, 0xbcbd22, 0x17becf, 0x393b79,
    0x637939, 0x8c6d31, 0x843c39, 0x7b4173, 0x3182bd, 0xe6550d, 0x31a354, 0x756bb1, 0x636363, 0xe7ba52, 0xad494a,
    0x6baed6, 0xfd8d3c, 0x74c476, 0x9e9ac8, 0xfdae6b, 0xa1d99b, 0xbcbddc, 0x9c9ede, 0xcedb9c, 0xe7969c,
};
}  // namespace

// Keeps a reference to the store, which therefore has to outlive the canvas.
CPlotCanvas::CPlotCanvas(const CPlotSeriesStore& store, QWidget* parent)
    : QWidget(parent)
    , Store(store)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events come only while a button is held, and the values under the
    // pointer would not follow it.
    setMouseTracking(true);
    // Qt no longer clears the widget before painting, which holds only as long as Paint fills the
    // whole area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(240, 160);
    RetranslateUi();
}

void CPlotCanvas::RetranslateUi()
{
    setAccessibleName(tr("曲线图"));
    setAccessibleDescription(tr("滚轮缩放横轴，按住 Ctrl 或 Shift 缩放纵轴；拖动平移；双击或 Home 键回到跟随最新数据"));
}

void CPlotCanvas::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        RetranslateUi();
        // The axis title and the cursor's text are drawn in it.
        if (!CursorText.isEmpty())
            RefreshCursorText();
        update();
    }
    QWidget::changeEvent(event);
}

QColor CPlotCanvas::SeriesColor(int series)
{
    // The remainder keeps any number inside the palette, so colours repeat after its end.
    return QColor(Palette[size_t(series) % Palette.size()]);
}

void CPlotCanvas::SetAxis(Axis axis)
{
    if (axis == XAxis)
        return;
    // The axis has to change before ResetView, which asks the store for the range on it. The old
    // span goes too, as it counts samples on one axis and seconds on the other.
    XAxis = axis;
    FollowSpan = 0.0;
    ResetView();
}

void CPlotCanvas::SetAutoScale(bool on)
{
    AutoScale = on;
    update();
}

void CPlotCanvas::SetYRange(double low, double high)
{
    // Unlike ManualY, this neither turns autoscale off nor emits yRangeChangedByUser, so a range
    // set from code takes effect only once autoscale is off.
    MakeSane(low, high);
    YLow = low;
    YHigh = high;
    update();
}

void CPlotCanvas::SetSeriesVisible(int series, bool visible)
{
    // Hidden grows only as far as the highest series ever set, and the gaps count as visible.
    // Series must not be negative, as the cast would turn it into a huge size.
    if (size_t(series) >= Hidden.size())
        Hidden.resize(size_t(series) + 1, false);
    Hidden[size_t(series)] = !visible;
    update();
}

bool CPlotCanvas::IsSeriesVisible(int series) const
{
    // A series nobody has set yet is visible, so new ones show up without being registered here.
    return size_t(series) >= Hidden.size() || !Hidden[size_t(series)];
}

void CPlotCanvas::SetFrozen(bool frozen)
{
    if (frozen == Frozen)
        return;
    // Frozen implies not following: Detach ends following here, and ResetView does not start it
    // again while frozen. If the user had already panned away, Detach changes nothing and that
    // range stays.
    Frozen = frozen;
    if (frozen) {
        Detach();
    } else {
        // Thawing goes back to the newest samples even if the user had panned away before
        // freezing; a zoomed FollowSpan is kept.
        Following = true;
        emit followingChanged(true);
        update();
    }
}

void CPlotCanvas::ResetView()
{
    FollowSpan = 0.0;
    // Frozen shows everything recorded up to now as a fixed range, which later samples do not
    // move. With an empty store the old range stays. Neither branch touches the Y settings.
    if (Frozen) {
        double first = 0.0;
        double last = 0.0;
        if (Store.XRange(XAxis, first, last)) {
            FixedX0 = first;
            FixedX1 = std::max(last, first + MinXSpan());
        }
    } else if (!Following) {
        Following = true;
        emit followingChanged(true);
    }
    update();
}

double CPlotCanvas::MinXSpan() const
{
    // Ten samples or a hundredth of a second, the narrowest range that zooming and following
    // allow.
    return XAxis == Axis::Index ? 10.0 : 0.01;
}

// Computed anew on each call, so while following the result changes as samples arrive. With the
// newest sample at 500 and a FollowSpan of 200 it gives 300 to 500; with a span of 0 it starts at
// the first sample.
CPlotCanvas::View CPlotCanvas::CurrentView() const
{
    View view;
    if (Following) {
        double first = 0.0;
        double last = 0.0;
        if (Store.XRange(XAxis, first, last)) {
            view.X0 = FollowSpan > 0.0 ? last - FollowSpan : first;
            // With samples from 0 to 3 only, the range is widened to 0 to 10, and the newest one
            // then does not sit at the right edge.
            view.X1 = std::max(last, view.X0 + MinXSpan());
        } else {
            view.X0 = 0.0;
            view.X1 = XAxis == Axis::Index ? 100.0 : 10.0;
        }
    } else {
        view.X0 = FixedX0;
        view.X1 = FixedX1;
    }
    MakeSane(view.X0, view.X1);
    // Y comes last, as the fit reads only the samples between X0 and X1.
    FitY(view);
    return view;
}

void CPlotCanvas::FitY(View& view) const
{
    if (!AutoScale) {
        view.Y0 = YLow;
        view.Y1 = YHigh;
        return;
    }
    bool any = false;
    for (int s = 0; s < Store.SeriesCount(); ++s) {
        double low = 0.0;
        double high = 0.0;
        if (!IsSeriesVisible(s) || !Store.YRange(s, XAxis, view.X0, view.X1, low, high))
            continue;
        // The first series with samples replaces the view's default range instead of being merged
        // with it; otherwise 0 to 1 would be part of every fit.
        view.Y0 = any ? std::min(view.Y0, low) : low;
        view.Y1 = any ? std::max(view.Y1, high) : high;
        any = true;
    }
    if (!any) {
        view.Y0 = 0.0;
        view.Y1 = 1.0;
    }
    MakeSane(view.Y0, view.Y1);
    // A tenth of the half span is 5% of the range on each side: 0 to 100 becomes -5 to 105.
    const double margin = HalfSpan(view.Y0, view.Y1) * 0.1;
    // At the far ends of the double range the margin can overflow to infinity, which the clamp
    // brings back to a finite value.
    view.Y0 = std::max(-Largest, view.Y0 - margin);
    view.Y1 = std::min(Largest, view.Y1 + margin);
}

// Changes the view only on success. Y is not touched, so the caller has to fit it again for the
// moved X range.
bool CPlotCanvas::SnapToColumns(View& view, int columns, PlotColumns& grid) const
{
    double first = 0.0;
    double last = 0.0;
    if (!Store.XRange(XAxis, first, last) || columns < 2)
        return false;
    // The columns sit on a grid fixed in X, so that scrolling moves them by
    // whole columns and the store can keep those it has read. While the
    // newest sample is at the right edge with everything in sight, the
    // span grows or wavers from frame to frame; the column width then stays
    // as long as everything fits and no more than 2% is left over.
    const double span = HalfSpan(view.X0, view.X1) * 2;
    // Exact equality is meant: CurrentView copies the newest X into X1 unchanged unless it had to
    // widen the range.
    const bool newestAtRight = Following && view.X1 == last;
    grid.Count = columns;
    grid.Width = span / columns;
    if (newestAtRight && FollowSpan == 0.0) {
        // One column less, as the newest sample lies anywhere within the last column. A span of
        // 1000 on 501 columns needs a width of 2; FollowWidth becomes 2.02 and stays until the
        // need rises above 2.02 or falls below about 1.98.
        const double needed = span / (columns - 1);
        if (!(needed <= FollowWidth && needed >= FollowWidth * 0.98))
            FollowWidth = needed * 1.01;
        grid.Width = FollowWidth;
    }
    // Column numbers are whole numbers held in doubles, which are exact up to about 9e15. Beyond
    // 1e15 the view is left unsnapped.
    if (!(grid.Width > 0.0) || !std::isfinite(grid.Width) || std::abs(last / grid.Width) > 1e15
        || std::abs(view.X0 / grid.Width) > 1e15)
        return false;
    // The last column is the one holding the newest sample. With a width of 2.02, 501 columns and
    // the newest at 1000, that is column 495, so the first is -5 and the range runs from -10.1 to
    // 1001.92.
    grid.First = newestAtRight ? std::floor(last / grid.Width) + 1 - columns : std::floor(view.X0 / grid.Width);
    view.X0 = grid.First * grid.Width;
    view.X1 = (grid.First + columns) * grid.Width;
    return true;
}

// The labels decide the left margin and so the plot's size, which is why the ticks are worked out
// here once and again in Paint. The count comes from the whole area's height, as the plot's own is
// not known yet.
QRect CPlotCanvas::PlotArea(const QRect& area, const QFontMetrics& metrics, const View& view) const
{
    double step = 0.0;
    int labelWidth = metrics.horizontalAdvance(QStringLiteral("0"));
    for (const double tick : Ticks(view.Y0, view.Y1, std::max(2, area.height() / 50), step))
        labelWidth = std::max(labelWidth, int(std::ceil(Label(TickLabel(tick, step)).size().width())));
    const int left = area.left() + labelWidth + 12;
    const int top = area.top() + 10;
    const int right = area.right() - 14;
    // Leaves room for two lines of text under the plot: the tick labels and below them the axis
    // title.
    const int bottom = area.bottom() - 2 * metrics.height() - 10;
    // At least ten pixels beyond the corner each way, so that a tiny widget does not give an empty
    // plot and the divisions by its size hold. The corners are inclusive, so the width is right
    // minus left plus one.
    return QRect(QPoint(left, top), QPoint(std::max(left + 10, right), std::max(top + 10, bottom)));
}

void CPlotCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Paint(painter, rect(), false);
    // The values under a still pointer change as samples scroll by.
    if (PointerInside || !CursorText.isEmpty())
        RefreshCursorText();
}

void CPlotCanvas::Paint(QPainter& painter, const QRect& area, bool forImage) const
{
    const QPalette colours = palette();
    painter.fillRect(area, colours.base());
    View view = CurrentView();
    const QFontMetrics metrics(font());
    // The order matters: the label widths need the Y range, the column count needs the plot's
    // width, and the snapped X range needs a new Y fit.
    const QRect plot = PlotArea(area, metrics, view);
    PlotColumns columns;
    // Columns are device pixels: a plot 800 wide at a ratio of 1.5 gets 1200 of them.
    if (SnapToColumns(view, int(plot.width() * painter.device()->devicePixelRatioF()), columns))
        FitY(view);
    // Set for images too, so RenderImage also replaces what the pointer is mapped with.
    LastPlot = plot;
    Shown = view;

    const QColor text = colours.color(QPalette::Text);
    // Opaque, as blending every grid pixel costs more than the series.
    const QColor mid = colours.color(QPalette::Mid);
    const QColor base = colours.color(QPalette::Base);
    const QColor grid =
        QColor::fromRgbF(base.redF() * 0.75f + mid.redF() * 0.25f, base.greenF() * 0.75f + mid.greenF() * 0.25f,
                         base.blueF() * 0.75f + mid.blueF() * 0.25f);
    const double xScale = plot.width() / HalfSpan(view.X0, view.X1) / 2;
    const double yScale = plot.height() / HalfSpan(view.Y0, view.Y1) / 2;

    double step = 0.0;
    // A painter on an image does not start with the widget's font, and static text prepared with
    // another font would be laid out again.
    painter.setFont(font());
    for (const double tick : Ticks(view.Y0, view.Y1, std::max(2, plot.height() / 50), step)) {
        const int y = int(std::lround(plot.bottom() - (tick / 2 - view.Y0 / 2) * 2 * yScale));
        painter.setPen(grid);
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(text);
        // The reference holds only until the next call of Label, which may clear the cache or move
        // its entries, so each label is measured and drawn before the next is asked for.
        const QStaticText& label = Label(TickLabel(tick, step));
        painter.drawStaticText(QPointF(plot.left() - 6 - label.size().width(), y - label.size().height() / 2), label);
    }
    // Aims at one tick per 90 pixels, or per twelve digits if those are wider: a plot 900 wide
    // with digits of 7 pixels asks for 10.
    const int xTicks = std::max(2, plot.width() / std::max(90, metrics.horizontalAdvance(QStringLiteral("0")) * 12));
    for (const double tick : Ticks(view.X0, view.X1, xTicks, step)) {
        const int x = int(std::lround(plot.left() + (tick / 2 - view.X0 / 2) * 2 * xScale));
        painter.setPen(grid);
        painter.drawLine(x, plot.top(), x, plot.bottom());
        painter.setPen(text);
        const QStaticText& label = Label(TickLabel(tick, step));
        painter.drawStaticText(QPointF(x - label.size().width() / 2, plot.bottom() + 4), label);
    }
    painter.setPen(text);
    const QStaticText& title = Label(XAxis == Axis::Index ? tr("序号") : tr("时间 (秒)"));
    painter.drawStaticText(QPointF(plot.right() - title.size().width(), plot.bottom() + 6 + metrics.height()), title);
    painter.setPen(colours.color(QPalette::Mid));
    painter.drawRect(plot.adjusted(0, 0, -1, -1));

    double first = 0.0;
    double last = 0.0;
    // The empty grid is already drawn at this point and LastPlot is set, so only the message is
    // added.
    if (!Store.XRange(XAxis, first, last)) {
        painter.setPen(colours.color(QPalette::PlaceholderText));
        painter.drawText(plot, Qt::AlignCenter, tr("等待含数字的行…"));
        return;
    }
    // The clip keeps curves and the cursor's box inside the frame. The restore also undoes the
    // antialiasing that PaintSeries turns on, so the legend is drawn without either.
    painter.save();
    painter.setClipRect(plot.adjusted(1, 1, -1, -1));
    PaintSeries(painter, plot, view, columns);
    if (!forImage && PointerInside && plot.contains(Pointer))
        PaintCursor(painter, plot, view);
    painter.restore();
    if (forImage)
        PaintLegend(painter, plot);
}

void CPlotCanvas::PaintSeries(QPainter& painter, const QRect& plot, const View& view, const PlotColumns& columns) const
{
    const double xScale = plot.width() / HalfSpan(view.X0, view.X1) / 2;
    const double yScale = plot.height() / HalfSpan(view.Y0, view.Y1) / 2;
    const double left = plot.left();
    // The bottom of a QRect is its last pixel row, so the lower edge, where Y0 lies, is one
    // further down.
    const double bottom = plot.bottom() + 1;
    // A one-pixel cosmetic pen: Qt strokes wider pens as outlines, which
    // costs tens of milliseconds a frame for thousands of points.
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (int s = 0; s < Store.SeriesCount(); ++s) {
        if (!IsSeriesVisible(s))
            continue;
        // Decimated and Pixels are members only to keep their memory from series to series and
        // frame to frame; their contents are used up within one pass.
        Store.Decimate(s, XAxis, columns, Decimated);
        Pixels.resize(Decimated.size());
        for (size_t i = 0; i < Decimated.size(); ++i) {
            const double x = left + (Decimated[i].X / 2 - view.X0 / 2) * 2 * xScale;
            const double y = bottom - (Decimated[i].Y / 2 - view.Y0 / 2) * 2 * yScale;
            Pixels[i] = QPointF(std::clamp(x, -PixelReach, PixelReach), std::clamp(y, -PixelReach, PixelReach));
        }
        QPen pen(SeriesColor(s), 1.0);
        pen.setCosmetic(true);
        painter.setPen(pen);
        // A polyline of one point draws nothing, so a lone sample would stay unseen.
        if (Pixels.size() == 1)
            painter.drawPoint(Pixels.front());
        else
            painter.drawPolyline(Pixels.data(), int(Pixels.size()));
    }
}

void CPlotCanvas::PaintCursor(QPainter& painter, const QRect& plot, const View& view) const
{
    const double xScale = plot.width() / HalfSpan(view.X0, view.X1) / 2;
    const double yScale = plot.height() / HalfSpan(view.Y0, view.Y1) / 2;
    const double x = view.X0 + (Pointer.x() - plot.left()) / xScale;
    QColor line = palette().color(QPalette::Text);
    line.setAlpha(110);
    painter.setPen(QPen(line, 1, Qt::DashLine));
    painter.drawLine(QPointF(Pointer.x() + 0.5, plot.top()), QPointF(Pointer.x() + 0.5, plot.bottom()));

    QStringList lines{XText(XAxis, x)};
    // Runs parallel to lines, shifted by one because the first line is the X text: the line at
    // index 2 belongs to shown[1].
    std::vector<int> shown;
    for (int s = 0; s < Store.SeriesCount(); ++s) {
        PlotPoint point;
        if (!IsSeriesVisible(s) || !Store.Nearest(s, XAxis, x, point))
            continue;
        // The nearest sample may lie outside the range in sight, for example when the pointer is
        // left of the first one. Its value would belong to nothing on screen.
        if (point.X < view.X0 || point.X > view.X1)
            continue;
        const double px = plot.left() + (point.X / 2 - view.X0 / 2) * 2 * xScale;
        const double py = plot.bottom() + 1 - (point.Y / 2 - view.Y0 / 2) * 2 * yScale;
        painter.setPen(Qt::NoPen);
        painter.setBrush(SeriesColor(s));
        // Only Y needs the clamp, as X was just checked. A sample above or below a manual Y range
        // still gets its line of text, though its dot is clipped.
        painter.drawEllipse(QPointF(px, std::clamp(py, -PixelReach, PixelReach)), 3.5, 3.5);
        lines << QStringLiteral("%1  %2").arg(Store.Name(s), ValueText(point.Y));
        shown.push_back(s);
    }
    painter.setBrush(Qt::NoBrush);

    const QFontMetrics metrics(font());
    int width = 0;
    for (const QString& text : lines)
        width = std::max(width, metrics.horizontalAdvance(text));
    const int lineHeight = metrics.height();
    QRect box(0, 0, width + 22, lineHeight * int(lines.size()) + 8);
    box.moveTopLeft(QPoint(Pointer.x() + 14, plot.top() + 8));
    // Flips to the left of the pointer instead of running over the right edge.
    if (box.right() > plot.right())
        box.moveRight(Pointer.x() - 14);
    QColor fill = palette().color(QPalette::ToolTipBase);
    fill.setAlpha(235);
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 3, 3);
    painter.setBrush(Qt::NoBrush);
    for (size_t i = 0; i < size_t(lines.size()); ++i) {
        const QRect row(box.left() + 6, box.top() + 4 + int(i) * lineHeight, width + 12, lineHeight);
        if (i > 0) {
            painter.fillRect(QRect(row.left(), row.center().y() - 1, 8, 3), SeriesColor(shown[i - 1]));
            painter.setPen(palette().color(QPalette::ToolTipText));
            painter.drawText(row.adjusted(12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, lines[qsizetype(i)]);
        } else {
            painter.setPen(palette().color(QPalette::ToolTipText));
            painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, lines[0]);
        }
    }
}

void CPlotCanvas::PaintLegend(QPainter& painter, const QRect& plot) const
{
    const QFontMetrics metrics(font());
    std::vector<int> shown;
    int width = 0;
    for (int s = 0; s < Store.SeriesCount(); ++s) {
        if (!IsSeriesVisible(s))
            continue;
        shown.push_back(s);
        width = std::max(width, metrics.horizontalAdvance(Store.Name(s)));
    }
    if (shown.empty())
        return;
    const int lineHeight = metrics.height();
    // As many rows as fit, but at least one, which also keeps the divisions by rows from failing
    // on a low plot. With 216 pixels, lines of 16 and 30 series this gives 12 rows and 3 columns.
    const int rows = std::max(1, std::min(int(shown.size()), (plot.height() - 16) / lineHeight));
    const int columns = (int(shown.size()) + rows - 1) / rows;
    const int columnWidth = width + 34;
    const QRect box(plot.right() - 8 - columns * columnWidth - 8, plot.top() + 8, columns * columnWidth + 8,
                    rows * lineHeight + 8);
    QColor fill = palette().color(QPalette::Base);
    fill.setAlpha(225);
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(fill);
    painter.drawRect(box);
    painter.setBrush(Qt::NoBrush);
    for (size_t i = 0; i < shown.size(); ++i) {
        // Fills column by column: with 12 rows, entry 13 goes to column 1, row 1.
        const int column = int(i) / rows;
        const int row = int(i) % rows;
        const int x = box.left() + 6 + column * columnWidth;
        const int y = box.top() + 4 + row * lineHeight;
        painter.setPen(QPen(SeriesColor(shown[i]), 2));
        painter.drawLine(x, y + lineHeight / 2, x + 18, y + lineHeight / 2);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QRect(x + 24, y, width + 4, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         Store.Name(shown[i]));
    }
}

const QStaticText& CPlotCanvas::Label(const QString& text) const
{
    // Tick labels recur from frame to frame; laid out once, they draw fast.
    if (LabelFont != font() || Labels.size() > 500) {
        Labels.clear();
        LabelFont = font();
    }
    auto found = Labels.find(text);
    if (found == Labels.end()) {
        QStaticText label(text);
        label.setTextFormat(Qt::PlainText);
        label.setPerformanceHint(QStaticText::AggressiveCaching);
        label.prepare(QTransform(), LabelFont);
        found = Labels.insert(text, label);
    }
    return found.value();
}

QImage CPlotCanvas::RenderImage() const
{
    const qreal ratio = devicePixelRatioF();
    // The image has device pixels while Paint works in logical ones: 240 by 160 at a ratio of 2
    // gives 480 by 320, and setting the ratio makes the painter scale to match.
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    Paint(painter, rect(), true);
    return image;
}

void CPlotCanvas::Detach()
{
    if (!Following)
        return;
    // Has to be read while Following is still true, as afterwards CurrentView would return the old
    // fixed range.
    const View view = CurrentView();
    FixedX0 = view.X0;
    FixedX1 = view.X1;
    Following = false;
    emit followingChanged(false);
}

void CPlotCanvas::ManualY(double low, double high)
{
    // The signal carries the corrected range, the same one that is stored. Repainting is left to
    // the callers.
    MakeSane(low, high);
    AutoScale = false;
    YLow = low;
    YHigh = high;
    emit yRangeChangedByUser(low, high);
}

// A factor below 1 zooms in. The anchor matters only when not following.
void CPlotCanvas::ZoomX(double factor, double anchor)
{
    const View view = CurrentView();
    const double span = HalfSpan(view.X0, view.X1) * 2;
    if (Following) {
        // The newest sample stays at the right edge.
        FollowSpan = std::max(MinXSpan(), span * factor);
    } else {
        // Scales both distances from the anchor, which so keeps its place on screen: 0 to 100 with
        // an anchor of 25 and a factor of 0.8 becomes 5 to 85, with 25 still a quarter of the way
        // along.
        double x0 = anchor - (anchor - view.X0) * factor;
        double x1 = anchor + (view.X1 - anchor) * factor;
        if (x1 - x0 < MinXSpan()) {
            x0 = anchor - MinXSpan() / 2;
            x1 = anchor + MinXSpan() / 2;
        }
        FixedX0 = x0;
        FixedX1 = x1;
    }
    update();
}

void CPlotCanvas::ZoomY(double factor, double anchor)
{
    const View view = CurrentView();
    // Starts from the fitted range if autoscale was on, so the first zoom continues from what is
    // in sight.
    ManualY(anchor - (anchor - view.Y0) * factor, anchor + (view.Y1 - anchor) * factor);
    update();
}

// The distances are how far the curves move, so the X range shifts the other way: 50 pixels on a
// plot 500 wide take 0 to 100 to -10 to 90. A zero leaves its axis alone, so panning sideways
// keeps autoscale and panning up or down keeps following.
void CPlotCanvas::PanBy(double dxPixels, double dyPixels)
{
    const View view = CurrentView();
    const QRect plot = LastPlot.isValid() ? LastPlot : rect();
    if (dxPixels != 0.0) {
        Detach();
        const double dx = dxPixels * HalfSpan(view.X0, view.X1) * 2 / std::max(1, plot.width());
        FixedX0 = view.X0 - dx;
        FixedX1 = view.X1 - dx;
    }
    if (dyPixels != 0.0) {
        const double dy = dyPixels * HalfSpan(view.Y0, view.Y1) * 2 / std::max(1, plot.height());
        ManualY(view.Y0 + dy, view.Y1 + dy);
    }
    update();
}

void CPlotCanvas::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    // Shift turns the wheel sideways on some systems.
    const double steps = (delta.y() != 0 ? delta.y() : delta.x()) / 120.0;
    if (steps == 0.0 || !LastPlot.isValid())
        return;
    // A power makes opposite turns cancel out: one step in gives 0.8, one step back 1.25.
    const double factor = std::pow(0.8, steps);
    const View view = CurrentView();
    const QPointF at = event->position();
    if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
        const double y =
            view.Y0 + (LastPlot.bottom() + 1 - at.y()) * HalfSpan(view.Y0, view.Y1) * 2 / LastPlot.height();
        ZoomY(factor, y);
    } else {
        const double x = view.X0 + (at.x() - LastPlot.left()) * HalfSpan(view.X0, view.X1) * 2 / LastPlot.width();
        ZoomX(factor, x);
    }
    event->accept();
}

void CPlotCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    Dragging = true;
    DragFrom = event->position().toPoint();
    // Each move is measured from this range and not from the previous move, so neither rounding
    // nor samples arriving during the drag make the curves slip from the pointer.
    DragView = CurrentView();
}

void CPlotCanvas::mouseMoveEvent(QMouseEvent* event)
{
    PointerInside = true;
    Pointer = event->position().toPoint();
    if (Dragging) {
        const QPoint moved = Pointer - DragFrom;
        const QRect plot = LastPlot.isValid() ? LastPlot : rect();
        // Up to two pixels count as a click with an unsteady hand and do not stop the following.
        if (moved.manhattanLength() > 2) {
            Detach();
            const double dx = moved.x() * HalfSpan(DragView.X0, DragView.X1) * 2 / std::max(1, plot.width());
            FixedX0 = DragView.X0 - dx;
            FixedX1 = DragView.X1 - dx;
            // A mostly sideways drag keeps autoscale until it strays more than four pixels up or
            // down. ManualY then turns autoscale off, so from there on Y follows each move.
            if (!AutoScale || std::abs(moved.y()) > 4) {
                const double dy = moved.y() * HalfSpan(DragView.Y0, DragView.Y1) * 2 / std::max(1, plot.height());
                ManualY(DragView.Y0 + dy, DragView.Y1 + dy);
            }
        }
    }
    update();
}

void CPlotCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Dragging = false;
}

void CPlotCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    ResetView();
}

void CPlotCanvas::leaveEvent(QEvent*)
{
    PointerInside = false;
    // The repaint removes the cursor, and paintEvent then empties the cursor text and reports it.
    update();
}

void CPlotCanvas::keyPressEvent(QKeyEvent* event)
{
    const QRect plot = LastPlot.isValid() ? LastPlot : rect();
    const View view = CurrentView();
    const bool yAxis = event->modifiers() & Qt::ControlModifier;
    const double zoomIn = 0.8;
    switch (event->key()) {
    case Qt::Key_Left:
        PanBy(plot.width() * 0.1, 0);
        break;
    case Qt::Key_Right:
        PanBy(-plot.width() * 0.1, 0);
        break;
    case Qt::Key_Up:
        PanBy(0, -plot.height() * 0.1);
        break;
    case Qt::Key_Down:
        PanBy(0, plot.height() * 0.1);
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        // The middle is taken from halves, so that two large ends do not overflow when added.
        yAxis ? ZoomY(zoomIn, view.Y0 / 2 + view.Y1 / 2) : ZoomX(zoomIn, view.X0 / 2 + view.X1 / 2);
        break;
    case Qt::Key_Minus:
        yAxis ? ZoomY(1 / zoomIn, view.Y0 / 2 + view.Y1 / 2) : ZoomX(1 / zoomIn, view.X0 / 2 + view.X1 / 2);
        break;
    case Qt::Key_Home:
        ResetView();
        break;
    default:
        QWidget::keyPressEvent(event);
        // Leaves without the accept below, so that the base class decides about keys not used
        // here.
        return;
    }
    event->accept();
}

void CPlotCanvas::RefreshCursorText()
{
    QString text;
    if (PointerInside && LastPlot.contains(Pointer)) {
        // Uses the ranges of the last drawing rather than CurrentView, so the text agrees with the
        // picture even if samples have arrived since.
        const double x =
            Shown.X0 + (Pointer.x() - LastPlot.left()) * HalfSpan(Shown.X0, Shown.X1) * 2 / LastPlot.width();
        QStringList parts{XText(XAxis, x)};
        for (int s = 0; s < Store.SeriesCount(); ++s) {
            PlotPoint point;
            if (IsSeriesVisible(s) && Store.Nearest(s, XAxis, x, point) && point.X >= Shown.X0 && point.X <= Shown.X1)
                parts << QStringLiteral("%1 %2").arg(Store.Name(s), ValueText(point.Y));
        }
        text = parts.join(tr("，"));
    }
    // This runs on each repaint with the pointer inside, so the signal is limited to real changes.
    if (text == CursorText)
        return;
    CursorText = text;
    emit cursorTextChanged(text);
}
