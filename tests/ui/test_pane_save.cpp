// 文件 > 保存接收区... and 保存选中内容...: through the main window's
// commands and the file dialog, the file holds the pane as shown in UTF-8,
// or the selection only; a folder that takes no file gets a message and
// loses nothing that was there.
#include "CDialogWatcher.h"
#include "UiTestSupport.h"

#include "app/CMainFrame.h"
#include "view/CEditEx.h"
#include "view/CQuillonView.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include <unistd.h>

namespace
{

// Answers the modal dialogs the commands bring up: the file dialog with a
// path (or cancels it when the path is empty), a message box by keeping its
// text and closing it.
class CModalAnswers : public QObject
{
public:
    explicit CModalAnswers(QString path)
        : Path(std::move(path))
    {
        connect(&Poll, &QTimer::timeout, this, [this] { Answer(); });
        Poll.start(5);
    }

    QString Path;
    int FileDialogs = 0;
    QStringList Messages;

private:
    // Each answer is queued, so that a dialog it brings up in turn (the
    // file dialog's question) finds the timer free to answer that too.
    void Answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == Answering)
            return;
        Answering = modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            Messages << box->text();
            // A question (replace the file?) is answered yes.
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            QMetaObject::invokeMethod(
                box, [box, yes] { yes ? yes->click() : box->accept(); }, Qt::QueuedConnection);
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            ++FileDialogs;
            if (!Path.isEmpty())
                dialog->selectFile(Path);
            QMetaObject::invokeMethod(dialog, Path.isEmpty() ? "reject" : "accept", Qt::QueuedConnection);
        }
    }

    QTimer Poll;
    QPointer<QWidget> Answering;
};

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

class TestPaneSave : public QObject
{
    Q_OBJECT

public:
    explicit TestPaneSave(CTestServices& services)
        : S(services)
    {}

private slots:
    void init();
    void cleanup();
    void savesThePaneAsShown();
    void savesTheSelectionOnly();
    void aFolderThatTakesNoFileGetsAMessage_data();
    void aFolderThatTakesNoFileGetsAMessage();

private:
    void Trigger(int command) { Frame->GetAction(command)->trigger(); }

    CTestServices& S;
    QTemporaryDir Files;
    std::unique_ptr<CDialogWatcher> Watcher;
    std::unique_ptr<CMainFrame> Frame;
    CQuillonView* View = nullptr;
};

void TestPaneSave::init()
{
    CommSetting setting;
    setting.Port = S.Folder + QStringLiteral("/no-such-port");
    S.Config.SetCommSetting(setting);
    Watcher = std::make_unique<CDialogWatcher>();
    Frame = std::make_unique<CMainFrame>(S.Config, S.Link, S.SerialOwner);
    View = new CQuillonView(Frame->GetRxBuffer(), S.Config, S.Link, S.Capture, Frame.get());
    Frame->SetView(View);
    View->OnInitialUpdate();
    Frame->show();
    QTRY_COMPARE_WITH_TIMEOUT(Watcher->Shown, 1, 20000);
    Settle(Frame.get());
    // The watcher would end the file dialogs.
    Watcher.reset();
}

void TestPaneSave::cleanup()
{
    Frame.reset();
    S.Link.Close();
}

// In UTF-8, with the time stamps while they show, control characters as
// shown, one line end per shown line; Ctrl+S does the same.
void TestPaneSave::savesThePaneAsShown()
{
    QVERIFY(!Frame->GetAction(CMainFrame::ID_SAVE_RECEIVE)->isEnabled());
    View->SetDisplayMode({.Hex = false, .Timestamps = true, .Encoding = TextEncoding::Utf8});
    bool partialLine = false;
    View->ShowReceivedText(QString::fromLatin1("AT\r\nOK \xe4\xb8\xad\xe6\x96\x87\r\nbell\x07\r\npart"), partialLine);
    QVERIFY(Frame->GetAction(CMainFrame::ID_SAVE_RECEIVE)->isEnabled());
    QVERIFY(!Frame->GetAction(CMainFrame::ID_SAVE_SELECTION)->isEnabled());

    const QString path = Files.filePath(QStringLiteral("pane.txt"));
    CModalAnswers answers(path);
    Trigger(CMainFrame::ID_SAVE_RECEIVE);
    QCOMPARE(answers.FileDialogs, 1);
    QCOMPARE(answers.Messages, QStringList());
    const QByteArray saved = ReadFile(path);
    QCOMPARE(QString::fromUtf8(saved), View->GetReceivePane()->toPlainText());
    const QRegularExpression shown(QStringLiteral(R"(^\[\d\d:\d\d:\d\d\.\d\d\d\] AT\n)"
                                                  R"(\[\d\d:\d\d:\d\d\.\d\d\d\] OK 中文\n)"
                                                  R"(\[\d\d:\d\d:\d\d\.\d\d\d\] bell\^G\n)"
                                                  R"(\[\d\d:\d\d:\d\d\.\d\d\d\] part$)"));
    QVERIFY2(shown.match(QString::fromUtf8(saved)).hasMatch(), saved.constData());

    // Ctrl+S asks again, in the folder saved to last; cancelled, nothing
    // is written.
    answers.Path.clear();
    QTest::keyClick(View->GetSendEdit(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(answers.FileDialogs, 2);
    QCOMPARE(QDir(Files.path()).entryList(QDir::Files), QStringList{QStringLiteral("pane.txt")});
}

void TestPaneSave::savesTheSelectionOnly()
{
    CEditEx* pane = View->GetReceivePane();
    bool partial = false;
    View->ShowReceivedText(QStringLiteral("first line\r\nsecond line\r\nthird"), partial);
    pane->SetSelection(6, 17);
    QVERIFY(Frame->GetAction(CMainFrame::ID_SAVE_SELECTION)->isEnabled());
    // Written over a file that is there, after the dialog's question.
    const QString path = Files.filePath(QStringLiteral("selection.txt"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old content that is longer");
    old.close();

    CModalAnswers answers(path);
    Trigger(CMainFrame::ID_SAVE_SELECTION);
    QCOMPARE(ReadFile(path), QByteArray("line\nsecond"));
    QCOMPARE(answers.Messages.size(), 1);  // replace the file?
}

void TestPaneSave::aFolderThatTakesNoFileGetsAMessage_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("a file, not a folder") << QStringLiteral("afile");
    QTest::newRow("read-only folder") << QStringLiteral("readonly");
}

void TestPaneSave::aFolderThatTakesNoFileGetsAMessage()
{
    QFETCH(QString, folder);
    QTemporaryDir files;
    const QString base = files.filePath(folder);
    QString path = base + QStringLiteral("/out.txt");
    if (folder == QStringLiteral("afile")) {
        QFile file(base);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders");
        QVERIFY(QDir().mkdir(base));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
        file.close();
        QVERIFY(QFile::setPermissions(base, QFile::ReadOwner | QFile::ExeOwner));
    }

    bool partial = false;
    View->ShowReceivedText(QStringLiteral("data\r\n"), partial);
    CModalAnswers answers(path);
    Trigger(CMainFrame::ID_SAVE_RECEIVE);
    QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY2(answers.Messages.last().startsWith(QStringLiteral("无法保存到 %1：").arg(QDir::toNativeSeparators(path))),
             qPrintable(answers.Messages.join(u'|')));
    if (folder == QStringLiteral("readonly")) {
        QCOMPARE(ReadFile(path), QByteArray("kept"));
        QCOMPARE(QDir(base).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.txt")});
    }
}

int main(int argc, char** argv)
{
    return RunWithServices<TestPaneSave>(argc, argv);
}

#include "test_pane_save.moc"
