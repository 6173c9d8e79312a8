/*
 * Checks the way from received bytes to plotted points: a feed cuts the bytes into lines, reads
 * numbers with or without labels, and puts them into a store of series that keeps a bounded
 * history. The feed tests send text at chosen times and read the store and the counters back. The
 * store tests append points directly and compare the decimated columns, ranges and nearest points
 * with results worked out from every point. The last test goes through both, from bytes to a CSV
 * table.
 */
#include "plot/CPlotFeed.h"
#include "plot/CPlotSeriesStore.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using Axis = PlotSettings::Axis;
using Clock = CPlotFeed::Clock;
// One fixed base for all arrival times, so that the seconds given to Feed differ by exactly what a
// test states, however long it runs.
const Clock::time_point Start = Clock::now();

void Feed(CPlotFeed& feed, const std::string& bytes, double seconds = 0.0)
{
    feed.AppendReceived(bytes.data(), bytes.size(),
                        Start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
}

QStringList Names(const CPlotSeriesStore& store)
{
    QStringList names;
    for (int s = 0; s < store.SeriesCount(); ++s)
        names << store.Name(s);
    return names;
}

// Values come out oldest first; after the history has overflowed, index 0 is the oldest point
// still kept, not the first one appended.
std::vector<double> Values(const CPlotSeriesStore& store, int series)
{
    std::vector<double> values;
    for (qint64 i = 0; i < store.Count(series); ++i)
        values.push_back(store.Point(series, Axis::Index, i).Y);
    return values;
}

std::vector<double> Xs(const CPlotSeriesStore& store, int series, Axis axis)
{
    std::vector<double> xs;
    for (qint64 i = 0; i < store.Count(series); ++i)
        xs.push_back(store.Point(series, axis, i).X);
    return xs;
}
}  // namespace

TEST(PlotFeed, EveryLineEndEndsOneLineWhereverTheDataIsCut)
{
    // Nine lines end here: six with a number and three empty ones, after "4", after "5" and
    // between the two CRs behind "6". Pieces of one byte part each CR from its LF, and the pair
    // must still end just one line.
    const std::string stream = "1\r\n2\n3\r4\r\n\r\n5\n\n6\r\r7";
    for (size_t piece : {stream.size(), size_t(1), size_t(2), size_t(3)}) {
        CPlotFeed feed;
        for (size_t at = 0; at < stream.size(); at += piece)
            Feed(feed, stream.substr(at, piece));
        // "7" waits for its line end.
        EXPECT_EQ(Values(feed.Store(), 0), (std::vector<double>{1, 2, 3, 4, 5, 6})) << "pieces of " << piece;
        EXPECT_EQ(feed.GetCounters().Lines, 9u);
        EXPECT_EQ(feed.GetCounters().NumericLines, 6u);
        // The waiting "7" is finished by a line end that comes in a later call.
        Feed(feed, "\n");
        EXPECT_EQ(Values(feed.Store(), 0).back(), 7.0);
    }
}

TEST(PlotFeed, LongLinesArePassedOverWholeAndBoundMemory)
{
    CPlotFeed feed;
    // Spaces and "42" together make exactly MaxLineLength characters, the longest line that is
    // still read.
    const std::string longest(CPlotFeed::MaxLineLength - 2, ' ');
    Feed(feed, longest + "42\n");
    // A megabyte without a line end, in pieces, then its end: one line passed over.
    const std::string megabyte(1 << 20, '7');
    // Four pieces of 262144 bytes make up the whole megabyte.
    for (int i = 0; i < 4; ++i)
        Feed(feed, megabyte.substr(size_t(i) * (1 << 18), 1 << 18));
    // The CRLF ends the long line, and the "5" after it is read as usual. The long line counts
    // among the three lines but gives no value.
    Feed(feed, "\r\n5\n");
    EXPECT_EQ(Values(feed.Store(), 0), (std::vector<double>{42, 5}));
    EXPECT_EQ(feed.GetCounters().LongLines, 1u);
    EXPECT_EQ(feed.GetCounters().Lines, 3u);
}

TEST(PlotFeed, SeriesAreNamedByLabelOrByPlace)
{
    CPlotFeed feed;
    // Series are numbered in the order they first appear: a and b get 0 and 1, and the bare
    // numbers of the second line get 2 and 3.
    Feed(feed, "a:1,b:2\n");
    Feed(feed, "3 4\n");
    // A label spelled like a place's name shares that series.
    Feed(feed, "值2:5 a:6 a:7\n");
    EXPECT_EQ(Names(feed.Store()), (QStringList{"a", "b", "值1", "值2"}));
    // Of the two values for a in the third line the first one is kept: 6, not 7.
    EXPECT_EQ(Values(feed.Store(), 0), (std::vector<double>{1, 6}));
    EXPECT_EQ(Values(feed.Store(), 3), (std::vector<double>{4, 5}));
    // Alternating label sets keep their line numbers: a gap, not a shift.
    EXPECT_EQ(Xs(feed.Store(), 0, Axis::Index), (std::vector<double>{0, 2}));
    // The unlabelled series has its one point at index 1, the number of the line it came from.
    EXPECT_EQ(Xs(feed.Store(), 2, Axis::Index), (std::vector<double>{1}));
}

TEST(PlotFeed, ThirtyThirdSeriesIsCountedNotPlotted)
{
    CPlotFeed feed;
    std::string labelled;
    // 40 labels are eight more than the 32 series allowed, so two lines drop 16 values.
    // FirstDropped keeps the first label left out, s33.
    for (int i = 1; i <= 40; ++i)
        labelled += "s" + std::to_string(i) + ":" + std::to_string(i) + ",";
    Feed(feed, labelled + "\n");
    Feed(feed, labelled + "\n");
    EXPECT_EQ(feed.Store().SeriesCount(), CPlotSeriesStore::MaxSeries);
    EXPECT_EQ(feed.Store().Name(31), QStringLiteral("s32"));
    EXPECT_EQ(Values(feed.Store(), 31), (std::vector<double>{32, 32}));
    EXPECT_EQ(feed.GetCounters().DroppedValues, 16u);
    EXPECT_EQ(feed.GetCounters().FirstDropped, QStringLiteral("s33"));

    // Numbers without labels meet the same limit, and the dropped one is reported by the name its
    // place would have had.
    CPlotFeed bare;
    std::string numbers;
    for (int i = 1; i <= 33; ++i)
        numbers += std::to_string(i) + " ";
    Feed(bare, numbers + "\n");
    EXPECT_EQ(bare.Store().SeriesCount(), 32);
    EXPECT_EQ(bare.GetCounters().DroppedValues, 1u);
    EXPECT_EQ(bare.GetCounters().FirstDropped, QStringLiteral("值33"));
}

TEST(PlotFeed, ArrivalTimesStartAtZeroAndNeverGoBack)
{
    CPlotFeed feed;
    // A line without numbers does not start the clock; zero is the arrival of the first number, at
    // 10.0.
    Feed(feed, "no numbers\n", 5.0);
    Feed(feed, "1\n", 10.0);
    Feed(feed, "2\n3\n", 10.5);
    // This arrival lies before the one at 10.5, so its time is held at 0.5 instead of falling to
    // 0.25.
    Feed(feed, "4\n", 10.25);
    EXPECT_EQ(Xs(feed.Store(), 0, Axis::Time), (std::vector<double>{0, 0.5, 0.5, 0.5}));
    // Clear starts both the time and the line index again from zero.
    feed.Clear();
    Feed(feed, "9\n", 20.0);
    EXPECT_EQ(Xs(feed.Store(), 0, Axis::Time), (std::vector<double>{0}));
    EXPECT_EQ(Xs(feed.Store(), 0, Axis::Index), (std::vector<double>{0}));
}

TEST(PlotFeed, RandomBytesStayBoundedAndFinite)
{
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string bytes(4 << 20, '\0');
    for (char& byte : bytes)
        byte = char(random());
    // With the least history allowed, the count per series can be checked against a small bound.
    // Whatever the noise happens to spell, no infinite or NaN value may reach the store.
    CPlotFeed feed(PlotSettings::MinHistory);
    for (size_t at = 0; at < bytes.size(); at += 65536)
        Feed(feed, bytes.substr(at, 65536));
    const CPlotSeriesStore& store = feed.Store();
    EXPECT_LE(store.SeriesCount(), CPlotSeriesStore::MaxSeries);
    for (int s = 0; s < store.SeriesCount(); ++s) {
        EXPECT_LE(store.Count(s), PlotSettings::MinHistory);
        for (const double value : Values(store, s))
            ASSERT_TRUE(std::isfinite(value));
    }
}

TEST(PlotSeriesStore, KeepsTheNewestHistoryPoints)
{
    CPlotSeriesStore store(1000);
    const int s = store.AddSeries(QStringLiteral("x"));
    for (int i = 0; i < 5000; ++i)
        store.Append(s, i, i / 10.0, i * 2.0);
    // Of the points 0 to 4999 the last 1000 remain, so index 0 holds X 4000. Appended goes on
    // counting those already dropped.
    EXPECT_EQ(store.Count(s), 1000);
    EXPECT_EQ(store.Appended(s), 5000u);
    EXPECT_EQ(store.Point(s, Axis::Index, 0).X, 4000.0);
    EXPECT_EQ(store.Point(s, Axis::Index, 999).Y, 9998.0);

    // A longer history brings no dropped points back; it just lets the next append grow the count
    // to 1001.
    store.SetHistory(1500);
    EXPECT_EQ(store.Count(s), 1000);
    store.Append(s, 5000, 500, 1.0);
    EXPECT_EQ(store.Count(s), 1001);
    EXPECT_EQ(store.Point(s, Axis::Index, 0).X, 4000.0);
    store.SetHistory(10);  // below the least allowed
    EXPECT_EQ(store.GetHistory(), PlotSettings::MinHistory);
    store.SetHistory(1000);
    // The oldest of the 1001 points has gone, which leaves X 4001 to 5000.
    EXPECT_EQ(store.Point(s, Axis::Index, 0).X, 4001.0);
    EXPECT_EQ(store.Point(s, Axis::Index, 999).X, 5000.0);
}

// What the decimation gives must draw what every point would: per pixel
// column the same lowest and highest value.
TEST(PlotSeriesStore, DecimationMatchesEveryPointPerColumn)
{
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, 1.0);
    // The last length gives 100001 points, one more than the history holds, so the oldest one is
    // dropped there.
    for (const int extra : {0, 17, 1000, 70001}) {
        CPlotSeriesStore store(100000);
        const int s = store.AddSeries(QStringLiteral("x"));
        std::vector<PlotPoint> all;
        double walk = 0.0;
        for (int i = 0; i < 30000 + extra; ++i) {
            walk += noise(random);
            // Every 5000th value is a spike a million times as high as the walk; picking single
            // points per column instead of the extremes would lose it.
            const double value = i % 5000 == 0 ? walk * 1e6 : walk;
            store.Append(s, i, i * 0.001, value);
            all.push_back({double(i), value});
        }
        // Drops from the reference the points that the store no longer has, so both cover the same
        // X.
        all.erase(all.begin(), all.end() - store.Count(s));
        const double first = all.front().X;
        const double last = all.back().X;
        // The first grid spans all the points. The second starts a little after the first point
        // and is 333 times 40.5, about 13487 wide, so points lie outside on both sides. The third
        // has columns of 1.6, with one or two points in each.
        for (const PlotColumns grid :
             {PlotColumns{(last - first) / 699, std::floor(first / ((last - first) / 699)), 700},
              PlotColumns{40.5, std::floor((first + 123.5) / 40.5), 333},
              PlotColumns{1.6, std::floor((first + 100) / 1.6), 500}}) {
            // Twice: the second time from what the first kept.
            for (int pass = 0; pass < 2; ++pass) {
                std::vector<PlotPoint> out;
                store.Decimate(s, Axis::Index, grid, out);
                // At most the lowest and highest point of each column, and one more on either side
                // of the grid.
                ASSERT_LE(out.size(), size_t(grid.Count) * 2 + 2);
                const double x0 = grid.First * grid.Width;
                const double x1 = (grid.First + grid.Count) * grid.Width;
                // To be used on points that passed inside: left of the grid the difference is
                // negative and would not make a valid index.
                const auto columnOf = [&](double x) { return size_t(std::floor(x / grid.Width) - grid.First); };
                const auto inside = [&](double x) {
                    return std::floor(x / grid.Width) >= grid.First
                           && std::floor(x / grid.Width) < grid.First + grid.Count;
                };
                // A column without points keeps its infinities, so the comparison also shows a
                // column that is empty on one side and filled on the other.
                std::vector<double> low(size_t(grid.Count), std::numeric_limits<double>::infinity());
                std::vector<double> high(size_t(grid.Count), -std::numeric_limits<double>::infinity());
                for (const PlotPoint& point : all) {
                    if (!inside(point.X))
                        continue;
                    low[columnOf(point.X)] = std::min(low[columnOf(point.X)], point.Y);
                    high[columnOf(point.X)] = std::max(high[columnOf(point.X)], point.Y);
                }
                std::vector<double> gotLow(size_t(grid.Count), std::numeric_limits<double>::infinity());
                std::vector<double> gotHigh(size_t(grid.Count), -std::numeric_limits<double>::infinity());
                for (const PlotPoint& point : out) {
                    if (!inside(point.X))
                        continue;
                    gotLow[columnOf(point.X)] = std::min(gotLow[columnOf(point.X)], point.Y);
                    gotHigh[columnOf(point.X)] = std::max(gotHigh[columnOf(point.X)], point.Y);
                }
                EXPECT_EQ(gotLow, low) << "extra " << extra << " columns " << grid.Count << " pass " << pass;
                EXPECT_EQ(gotHigh, high) << "extra " << extra << " columns " << grid.Count << " pass " << pass;
                // The line reaches the edges from the points just outside.
                if (x0 > first) {
                    EXPECT_LT(out.front().X, x0);
                }
                // Columns include their left edge but not their right, so a point exactly at x1
                // already lies outside; at x0 it would be inside, hence the strict comparison
                // above.
                if (x1 < last) {
                    EXPECT_GE(out.back().X, x1);
                }
                EXPECT_TRUE(std::is_sorted(out.begin(), out.end(),
                                           [](const PlotPoint& a, const PlotPoint& b) { return a.X < b.X; }));
                // CountIn leaves out the two neighbours that Decimate adds for the line.
                EXPECT_EQ(store.CountIn(s, Axis::Index, grid),
                          std::count_if(all.begin(), all.end(), [&](const PlotPoint& p) { return inside(p.X); }));
            }
        }
        double rangeLow = 0.0;
        double rangeHigh = 0.0;
        // Both ends of the range are included, as in the loop below.
        ASSERT_TRUE(store.YRange(s, Axis::Index, first + 100, last - 100, rangeLow, rangeHigh));
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        for (const PlotPoint& point : all) {
            if (point.X >= first + 100 && point.X <= last - 100) {
                low = std::min(low, point.Y);
                high = std::max(high, point.Y);
            }
        }
        EXPECT_EQ(rangeLow, low);
        EXPECT_EQ(rangeHigh, high);
    }
}

// Columns kept from frame to frame must give what reading them afresh
// gives, while points come, the oldest leave, the X has gaps and the grid
// changes.
TEST(PlotSeriesStore, KeptColumnsMatchColumnsReadAfresh)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> value(-5.0, 5.0);
    CPlotSeriesStore kept(5000);
    // This store is never decimated itself, so copies of it have no columns kept from earlier
    // frames.
    CPlotSeriesStore plain(5000);
    const int s = kept.AddSeries(QStringLiteral("x"));
    plain.AddSeries(QStringLiteral("x"));
    double x = 0.0;
    for (int frame = 0; frame < 600; ++frame) {
        // At 23 points a frame the history of 5000 is full in frame 217, and from then on the
        // oldest points leave.
        for (int i = 0; i < 23; ++i) {
            // Now and then a pause in the stream: columns without points.
            x += frame % 97 == 50 && i == 0 ? 400.0 : 1.0;
            const double y = value(random);
            kept.Append(s, x, x / 1000, y);
            plain.Append(s, x, x / 1000, y);
        }
        // First 640 columns of 12.5, 8000 wide and more than the kept points cover; from frame 300
        // on 500 columns of 7, 3500 wide, so that older points lie outside. Columns kept for the
        // old grid must not be used for the new one.
        const int columns = frame < 300 ? 640 : 500;
        const double width = frame < 300 ? 12.5 : 7.0;
        double first = 0.0;
        double last = 0.0;
        ASSERT_TRUE(kept.XRange(Axis::Index, first, last));
        // Following the newest, and now and then looking back.
        const PlotColumns grid{
            width, frame % 50 == 7 ? std::floor(first / width) : std::floor(last / width) + 1 - columns, columns};
        std::vector<PlotPoint> fromKept;
        std::vector<PlotPoint> afresh;
        kept.Decimate(s, Axis::Index, grid, fromKept);
        // A new copy each frame has to work out its columns from the points alone.
        CPlotSeriesStore fresh = plain;
        fresh.Decimate(s, Axis::Index, grid, afresh);
        ASSERT_EQ(fromKept.size(), afresh.size()) << "frame " << frame;
        for (size_t i = 0; i < afresh.size(); ++i) {
            // Compared exactly: kept columns must hold the very same points, not merely close
            // ones.
            ASSERT_EQ(fromKept[i].X, afresh[i].X) << "frame " << frame << " point " << i;
            ASSERT_EQ(fromKept[i].Y, afresh[i].Y) << "frame " << frame << " point " << i;
        }
    }
}

TEST(PlotSeriesStore, FewPointsAreGivenThemselvesAndNearestFindsThem)
{
    CPlotSeriesStore store(1000);
    const int s = store.AddSeries(QStringLiteral("x"));
    // Index X goes in steps of 10, time in steps of 1, and Y is the square of the count, so each
    // point can be told by its Y.
    for (int i = 0; i < 10; ++i)
        store.Append(s, i * 10, i, i * i);
    std::vector<PlotPoint> out;
    // The grid runs from 2.5 to 5.5. The points at 3, 4 and 5 lie inside, and the neighbours at 2
    // and 6 are added for the line: five points, the last with Y 36.
    store.Decimate(s, Axis::Time, PlotColumns{0.01, 250, 300}, out);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out.front().X, 2.0);
    EXPECT_EQ(out.back().Y, 36.0);
    PlotPoint point;
    // 44 is nearer to 40 and 46 nearer to 50. Beyond the data the last point is given, at X 90.
    ASSERT_TRUE(store.Nearest(s, Axis::Index, 44, point));
    EXPECT_EQ(point.Y, 16.0);
    ASSERT_TRUE(store.Nearest(s, Axis::Index, 46, point));
    EXPECT_EQ(point.Y, 25.0);
    ASSERT_TRUE(store.Nearest(s, Axis::Index, 1000, point));
    EXPECT_EQ(point.Y, 81.0);
}

TEST(PlotSeriesStore, CsvHasARowPerLineAndEmptyCellsForAbsentValues)
{
    CPlotFeed feed;
    // The quote in the second label makes the CSV put the name in quotes and double the one
    // inside.
    Feed(feed, "a:1,a\"b:2\n", 1.0);
    Feed(feed, "a:1e308\n", 1.25);
    // The comma separates "x" from "y:3", so the new series is called y. Its cells in the two
    // earlier rows stay empty, and the sign of -0 is kept.
    Feed(feed, "a\"b:-0 x,y:3\n", 2.0);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(feed.Store().WriteCsv(buffer));
    // The times count from the first number, so arrivals at 1.0, 1.25 and 2.0 become 0, 0.25 and 1
    // second.
    EXPECT_EQ(buffer.data(), QByteArray("\xEF\xBB\xBF"
                                        "index,time_s,a,\"a\"\"b\",y\r\n"
                                        "0,0.000000,1,2,\r\n"
                                        "1,0.250000,1e+308,,\r\n"
                                        "2,1.000000,,-0,3\r\n"));
}
