// The web remote's captions for the settings are the editor's own: each one
// the page carries is the text the editor's language table holds for its key.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "LLanguage.h"
#include "TestPaths.h"

namespace web_captions_test {

namespace {

TEST(WebCaptions, AreTheEditorsOwnInBothLanguages) {
    std::ifstream file(ostrel::testpaths::SourceDir() + "/web" + "/captions.json");
    ASSERT_TRUE(file) << ostrel::testpaths::SourceDir() + "/web";
    const nlohmann::json words = nlohmann::json::parse(file);
    ASSERT_GT(words["program"].size(), 10u);
    for (const auto& [key, texts] : words["program"].items()) {
        SCOPED_TRACE(key);
        EXPECT_EQ(texts["en"], std::string(ostrel::LookupLangString(ostrel::EnglishTable(), key)));
        EXPECT_EQ(texts["zh"],
                  std::string(ostrel::LookupLangString(ostrel::SimplifiedChineseTable(), key)));
    }
    // The page's own words exist in both languages.
    for (const auto& [key, texts] : words["page"].items()) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(texts.contains("en") && texts.contains("zh"));
    }
}

}  // namespace

}  // namespace web_captions_test
