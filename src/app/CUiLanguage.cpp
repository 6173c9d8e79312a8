#include "app/CUiLanguage.h"

#include "app/CQtTranslations.h"

#include <QCoreApplication>
#include <QTranslator>

const char* const CUiLanguage::EnglishFile = ":/i18n/quillon_en.qm";

CUiLanguage::CUiLanguage(CQtTranslations& qtTranslations)
    : QtTranslations(qtTranslations)
{}

CUiLanguage::~CUiLanguage()
{
    if (Translator)
        QCoreApplication::removeTranslator(Translator.get());
}

bool CUiLanguage::SetLanguage(UiLanguage language)
{
    if (language == Language)
        return true;
    std::unique_ptr<QTranslator> translator;
    if (language == UiLanguage::English) {
        translator = std::make_unique<QTranslator>();
        if (!translator->load(QString::fromLatin1(EnglishFile)))
            return false;
    }
    // Qt's texts first, so that the windows' one look at their texts, on
    // the program's translation, finds Qt's in the same language.
    QtTranslations.SetLanguage(UiLanguageName(language));
    if (Translator)
        QCoreApplication::removeTranslator(Translator.get());
    Translator = std::move(translator);
    if (Translator)
        QCoreApplication::installTranslator(Translator.get());
    Language = language;
    return true;
}
