// The program's English: every text of the sources has one (lupdate run over
// them finds nothing unfinished), and each keeps what the code relies on.
// After adding a text: build the target update_translations, translate what
// it marks unfinished in the .ts, and run this test again.
#include "app/CUiLanguage.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

namespace
{
struct Message
{
    QString Context;
    QString Source;
    QString Translation;
    bool Finished = false;
};

QList<Message> ReadTs(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Message> messages;
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            message = {context, {}, {}, false};
        } else if (xml.name() == u"source") {
            message.Source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            const QStringView type = xml.attributes().value(QStringLiteral("type"));
            message.Finished = type.isEmpty();
            message.Translation = xml.readElementText();
            messages.append(message);
        }
    }
    return messages;
}

QString Describe(const Message& message)
{
    return QStringLiteral("[%1] \"%2\"").arg(message.Context, message.Source);
}

// The %1, %2... a text's arguments go into, in order.
QStringList Placeholders(const QString& text)
{
    static const QRegularExpression place(QStringLiteral("%\\d+"));
    QStringList found;
    for (const QRegularExpressionMatch& match : place.globalMatch(text))
        found.append(match.captured());
    found.sort();
    return found;
}

// What follows a tab in a menu item: the shortcut shown beside it.
QString ShortcutPart(const QString& text)
{
    const qsizetype tab = text.indexOf(u'\t');
    return tab < 0 ? QString() : text.mid(tab);
}
}  // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void noChineseTextBypassesTranslation();
    void everySourceTextHasEnglish();
    void translationsKeepPlaceholdersAndShortcuts();
    void builtTranslationIsCarriedInside();
};

void TestTranslations::noChineseTextBypassesTranslation()
{
    // A Chinese text made a QString directly never reaches lupdate: wrap it
    // in tr() (QT_TR_NOOP in a table). The command line is answered before
    // the settings, and with them the language, are read; the language menu
    // reads the same in both languages.
    static const QRegularExpression direct(QStringLiteral(
        "(QStringLiteral|fromUtf8)\\(\\s*u?\"[^\"]*[\\x{3000}-\\x{303f}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    const QStringList exempt{QStringLiteral("CCommandLine.cpp"), QStringLiteral("\"界面语言 / Language\"")};
    QStringList found;
    for (const QString& folder : QStringLiteral(QUILLON_TS_SOURCE_DIRS).split(u';')) {
        QDirIterator files(folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.endsWith(exempt[0]))
                continue;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            int number = 0;
            while (!file.atEnd()) {
                const QString line = QString::fromUtf8(file.readLine());
                ++number;
                if (line.contains(direct) && !line.contains(exempt[1]))
                    found.append(QStringLiteral("%1:%2: %3").arg(path).arg(number).arg(line.trimmed()));
            }
        }
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

void TestTranslations::everySourceTextHasEnglish()
{
    // lupdate over the sources, into a copy of the .ts: a text added to the
    // sources comes in unfinished, one changed loses its English.
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("check.ts"));
    QVERIFY(QFile::copy(QStringLiteral(QUILLON_TS_FILE), copy));
    QStringList arguments = QStringLiteral(QUILLON_LUPDATE_OPTIONS).split(u';');
    arguments += QStringLiteral(QUILLON_TS_SOURCE_DIRS).split(u';');
    arguments << QStringLiteral("-ts") << copy;
    QProcess lupdate;
    lupdate.start(QStringLiteral(QUILLON_LUPDATE), arguments);
    QVERIFY2(lupdate.waitForFinished(120000), qPrintable(lupdate.errorString()));
    QCOMPARE(lupdate.exitCode(), 0);

    const QList<Message> messages = ReadTs(copy);
    QVERIFY(messages.size() > 300);
    QStringList missing;
    for (const Message& message : messages) {
        if (!message.Finished || message.Translation.isEmpty())
            missing.append(Describe(message));
    }
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("Texts without English (build update_translations, then translate them in "
                                       "res/translations/quillon_en.ts):\n  %1")
                            .arg(missing.join(QStringLiteral("\n  ")))));
}

void TestTranslations::translationsKeepPlaceholdersAndShortcuts()
{
    QStringList wrong;
    for (const Message& message : ReadTs(QStringLiteral(QUILLON_TS_FILE))) {
        if (!message.Finished)
            continue;
        if (Placeholders(message.Source) != Placeholders(message.Translation))
            wrong.append(Describe(message) + QStringLiteral(": arguments differ"));
        if (ShortcutPart(message.Source) != ShortcutPart(message.Translation))
            wrong.append(Describe(message) + QStringLiteral(": shortcut differs"));
        if (message.Source.contains(u'&') != message.Translation.contains(u'&'))
            wrong.append(Describe(message) + QStringLiteral(": access key differs"));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
}

void TestTranslations::builtTranslationIsCarriedInside()
{
    QTranslator translator;
    QVERIFY(translator.load(QString::fromLatin1(CUiLanguage::EnglishFile)));
    QCOMPARE(translator.language(), QStringLiteral("en"));
    for (const Message& message : ReadTs(QStringLiteral(QUILLON_TS_FILE))) {
        const QString found =
            translator.translate(message.Context.toUtf8().constData(), message.Source.toUtf8().constData());
        QVERIFY2(found == message.Translation, qPrintable(Describe(message)));
    }
}

QTEST_GUILESS_MAIN(TestTranslations)

#include "test_translations.moc"
