// The live plot in the whole program: 视图 > 实时曲线 opens it beside the
// pane, fed by the lines the device sends on a pty; closing it stops the
// reading and unticks the menu item; the window's settings are in
// config.xml after the program ends.
#include "CDialogWatcher.h"
#include "CPtyPeer.h"
#include "UiTestSupport.h"

#include "app/CLivePlot.h"
#include "app/CMainFrame.h"
#include "app/CQuillonApp.h"
#include "plot/CPlotFeed.h"
#include "plot/CPlotWindow.h"
#include "view/CEditEx.h"
#include "view/CQuillonView.h"

#include <QAction>
#include <QDomDocument>
#include <QFile>
#include <QTest>
#include <QTimer>

class TestPlotInProgram : public QObject
{
    Q_OBJECT

public:
    TestPlotInProgram(CQuillonApp& app, CPtyPeer& farEnd, QString folder)
        : App(app)
        , Far(farEnd)
        , Folder(std::move(folder))
    {}

private slots:
    void plotsWhatArrivesWhileOpenAndKeepsItsSettings();

private:
    CQuillonApp& App;
    CPtyPeer& Far;
    QString Folder;
};

void TestPlotInProgram::plotsWhatArrivesWhileOpenAndKeepsItsSettings()
{
    auto* frame = qobject_cast<CMainFrame*>(App.GetMainWnd());
    QVERIFY(frame);
    QTRY_VERIFY_WITH_TIMEOUT(frame->GetStatusText().endsWith(QStringLiteral("已连接")), 20000);
    QAction* item = frame->GetAction(CMainFrame::ID_VIEW_PLOT);
    QVERIFY(item && item->isCheckable() && !item->isChecked());
    QCOMPARE(item->text(), QStringLiteral("实时曲线"));

    // Lines before the plot is open are not read by it.
    Far.Write("temp:20.5,hum:40\r\n");
    QTRY_VERIFY(frame->GetView()->GetReceivePane()->toPlainText().contains(QStringLiteral("temp:20.5")));
    QVERIFY(!frame->GetLivePlot().GetWindow());

    item->trigger();
    CPlotWindow* plot = frame->GetLivePlot().GetWindow();
    QVERIFY(plot && plot->isVisible() && item->isChecked());
    QVERIFY(plot->isWindow());
    for (int i = 0; i < 50; ++i)
        Far.Write(QByteArray("temp:") + QByteArray::number(20 + i) + ",hum:" + QByteArray::number(40 - i) + "\r\n");
    QTRY_COMPARE(plot->GetFeed().GetCounters().NumericLines, quint64(50));
    const CPlotSeriesStore& store = plot->GetFeed().Store();
    QCOMPARE(store.SeriesCount(), 2);
    QCOMPARE(store.Name(0), QStringLiteral("temp"));
    QCOMPARE(store.Count(1), qint64(50));
    // The pane shows the same lines: the plot takes nothing from it.
    QTRY_VERIFY(frame->GetView()->GetReceivePane()->toPlainText().contains(QStringLiteral("temp:69,hum:-9")));

    // Closed by its own window: the menu item follows and the reading stops.
    plot->close();
    QVERIFY(!item->isChecked());
    Far.Write("temp:1,hum:2\r\n");
    QTRY_VERIFY(frame->GetView()->GetReceivePane()->toPlainText().contains(QStringLiteral("temp:1,hum:2")));
    QCOMPARE(plot->GetFeed().GetCounters().Lines, quint64(50));

    // Opened again it shows what it recorded; its size is kept at exit.
    item->trigger();
    QCOMPARE(frame->GetLivePlot().GetWindow(), plot);
    QVERIFY(plot->isVisible());
    plot->resize(700, 450);

    QTimer::singleShot(0, frame, &QWidget::close);
    QCOMPARE(RunUntilExit(App), 0);

    QFile file(Folder + QStringLiteral("/config.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    QVERIFY(document.setContent(&file));
    const QDomElement plotItem =
        document.documentElement().firstChildElement(QStringLiteral("Plot")).firstChildElement(QStringLiteral("Item"));
    QVERIFY(!plotItem.attribute(QStringLiteral("Geometry")).isEmpty());
}

int main(int argc, char** argv)
{
    return RunWholeProgramOnPty(argc, argv, QStringLiteral("hello"),
                                [](CQuillonApp& app, CDialogWatcher&, CPtyPeer& farEnd, const QString& folder) {
                                    TestPlotInProgram test(app, farEnd, folder);
                                    return QTest::qExec(&test, app.arguments());
                                });
}

#include "test_end_to_end_plot.moc"
