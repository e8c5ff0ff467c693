// The locale a run of the suite is meant to have is the one in force: CI runs
// the suite once under a comma-decimal locale, and a run that silently fell
// back to "C" (a test environment that overrides it, a locale that cannot be
// loaded) would prove nothing about it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>
#include <clocale>
#include <cstdlib>
#include <string>

namespace test_locale_test {

TEST(TestLocale, TheLocaleOfTheRunIsInForce) {
    ASSERT_NE(QCoreApplication::instance(), nullptr);  // it set the C locale from the environment
    const std::string wanted = OSTREL_TEST_LOCALE;
    const char* env = std::getenv("LC_ALL");
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env, wanted);
    const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(numeric, nullptr);
    EXPECT_EQ(std::string(numeric), wanted) << "the locale could not be loaded (LOCPATH?)";
    if (wanted.rfind("de_DE", 0) == 0) {
        EXPECT_EQ(std::string(std::localeconv()->decimal_point), ",");
        EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    }
}

}  // namespace test_locale_test
