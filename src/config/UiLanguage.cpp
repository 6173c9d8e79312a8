/*
 * Converts a language to its stored name and back; only "en", trimmed and in any case, selects
 * English.
 */
#include "config/UiLanguage.h"

QString UiLanguageName(UiLanguage language)
{
    return language == UiLanguage::English ? QStringLiteral("en") : QStringLiteral("zh_CN");
}

UiLanguage UiLanguageFromName(const QString& name)
{
    if (name.trimmed().compare(UiLanguageName(UiLanguage::English), Qt::CaseInsensitive) == 0)
        return UiLanguage::English;
    return UiLanguage::Chinese;
}
