// Reading JSON from outside: valid texts within the depth bound, refusals for the rest.
#include <gtest/gtest.h>

#include <string>

#include "core/JsonRead.h"

namespace tessel {
namespace {

std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(JsonRead, ReadsValidTextsWithinTheBoundAndRefusesTheRest) {
    struct Case {
        std::string text;
        bool read;
    };
    const Case cases[] = {
        {R"({"a":[1,{"b":null}],"c":"x"})", true},
        {nested(kMaxJsonDepth), true},
        {nested(kMaxJsonDepth + 1), false},
        {nested(100000), false},
        // Brackets inside texts are no nesting, also after escaped quotes.
        {R"({"a":")" + std::string(1000, '[') + R"(\"[[["})", true},
        {"[" + std::string(5, '{'), false},  // not JSON at all
        {"", false},
        {"{\"a\":1} trailing", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readJson(c.text).has_value(), c.read) << c.text.substr(0, 80);
    }
}

TEST(JsonRead, ValuesComeBackWhole) {
    auto v = readJson(R"({"code":141,"error":"x","nested":{"list":[1,2]}})");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->at("nested").at("list").at(1), 2);
}

}  // namespace
}  // namespace tessel
