// Qt's own texts (standard buttons, the line edit's context menu) in the
// language of the program's, and back in Qt's English when asked.
#include "app/CQtTranslations.h"
#include "app/CQuillonApp.h"

#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace
{
// Qt looks up a standard button's text when the button is made, so each call builds a new box and
// reads the language in force at that moment. The box is never shown, and the texts come back as
// Ok, Cancel, Open, Save, wherever the platform would place the buttons.
QStringList ButtonTexts()
{
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Open | QMessageBox::Save);
    return {box.button(QMessageBox::Ok)->text(), box.button(QMessageBox::Cancel)->text(),
            box.button(QMessageBox::Open)->text(), box.button(QMessageBox::Save)->text()};
}

// The context menu's items, without their separators and shortcuts.
QStringList ContextMenuTexts()
{
    QLineEdit edit(QStringLiteral("text"));
    edit.selectAll();
    // The caller owns the menu Qt returns here. Being declared after the edit, it is deleted
    // before it.
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    // An action's text can carry its shortcut after a tab: "&Undo\tCtrl+Z" gives "&Undo", and a
    // text without a tab is kept whole.
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator())
            texts << action->text().section(u'\t', 0, 0);
    }
    return texts;
}
}  // namespace

class TestQtTranslations : public QObject
{
    Q_OBJECT

public:
    explicit TestQtTranslations(CQuillonApp& app)
        : App(app)
    {}

private slots:
    // QTest runs the slots in this order, and this one needs the language the program started
    // with, so it stays ahead of the slot that switches.
    void programStartsWithQtsTextsInChinese();
    void switchingLanguageIsOneCall();

private:
    CQuillonApp& App;
};

void TestQtTranslations::programStartsWithQtsTextsInChinese()
{
    CQtTranslations& translations = App.GetQtTranslations();
    QCOMPARE(translations.GetLanguage(), CQtTranslations::Chinese);
#ifdef QUILLON_EMBEDDED_QT_TRANSLATIONS
    QCOMPARE(translations.GetFilePath(), QStringLiteral(":/translations/qtbase_zh_CN.qm"));
#else
    QVERIFY2(translations.GetFilePath().endsWith(QStringLiteral("/qtbase_zh_CN.qm")),
             qPrintable(translations.GetFilePath()));
#endif
    QCOMPARE(ButtonTexts(), (QStringList{"确定", "取消", "打开", "保存"}));
    QCOMPARE(ContextMenuTexts(),
             (QStringList{"撤消(&U)", "重做(&R)", "剪切(&T)", "复制(&C)", "粘贴(&P)", "删除", "全选"}));
}

void TestQtTranslations::switchingLanguageIsOneCall()
{
    CQtTranslations& translations = App.GetQtTranslations();
    // A language without a translation of Qt's texts leaves Qt's English.
    QVERIFY(!translations.SetLanguage(QStringLiteral("xx")));
    // A refused language is not ignored: the name becomes empty instead of staying Chinese.
    QCOMPARE(translations.GetLanguage(), QString());
    QCOMPARE(ButtonTexts(), (QStringList{"OK", "Cancel", "Open", "Save"}));
    QCOMPARE(ContextMenuTexts().first(), QStringLiteral("&Undo"));

    QVERIFY(translations.SetLanguage(CQtTranslations::Chinese));
    QCOMPARE(ButtonTexts().first(), QStringLiteral("确定"));
    QCOMPARE(ContextMenuTexts().first(), QStringLiteral("撤消(&U)"));
}

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    // The folder is declared before the app that gets its path, so it is removed only after the
    // app is gone.
    CQuillonApp app(argc, argv, folder.path());
    TestQtTranslations test(app);
    return QTest::qExec(&test, argc, argv);
}

#include "test_qt_translations.moc"
