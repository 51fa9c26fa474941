/*
 * Checks the environment built for the engine from the inherited variables, the engines' folder
 * and, when there is one, the path of aria2c. Inherited entries that could alter the engine's
 * behaviour are dropped, the others keep their order, and the fixed settings follow them. Whole
 * vectors are compared, so a change of order fails as surely as a missing entry.
 */
#include "EngineEnvironment.h"

#include <gtest/gtest.h>

using namespace orvanto;

TEST(EngineEnvironment, DropsOverridesAndReplacesPath)
{
    // Names are matched from their first letter and by case, so MY_PYTHONPATH, XLD_ and
    // ytdlp_lower stay. An empty value is no reason to drop an entry. PATH, PYTHONUTF8 and
    // DENO_NO_PROMPT go because they are set again at the end, and each name must appear once.
    const std::vector<std::string> inherited{"HOME=/home/user",    "PYTHONPATH=/evil",
                                             "PYTHON=x",           "DYLD_INSERT_LIBRARIES=x",
                                             "YTDLP_CONFIG=x",     "LD_PRELOAD=/evil.so",
                                             "LD_LIBRARY_PATH=/x", "MY_PYTHONPATH=kept",
                                             "XLD_=kept",          "PATH=/usr/local/bin",
                                             "PYTHONUTF8=0",       "DENO_NO_PROMPT=0",
                                             "LANG=fr_FR.UTF-8",   "EMPTY=",
                                             "ytdlp_lower=kept"};
    const auto environment = engineEnvironment(inherited, "/opt/orvanto/engines");
    EXPECT_EQ(environment, (std::vector<std::string>{
                               "HOME=/home/user", "MY_PYTHONPATH=kept", "XLD_=kept",
                               "LANG=fr_FR.UTF-8", "EMPTY=", "ytdlp_lower=kept",
                               "PATH=/opt/orvanto/engines:/usr/bin:/bin:/usr/sbin:/sbin",
                               "PYTHONUTF8=1", "DENO_NO_UPDATE_CHECK=1", "DENO_NO_PROMPT=1"}));
}

// Only the aria2c Orvanto found is named; an inherited one never reaches the engine.
TEST(EngineEnvironment, NamesTheAria2cFound)
{
    const std::vector<std::string> inherited{"HOME=/home/user", "ORVANTO_ARIA2C=/evil"};
    const std::vector<std::string> common{"HOME=/home/user",
                                          "PATH=/e:/usr/bin:/bin:/usr/sbin:/sbin", "PYTHONUTF8=1",
                                          "DENO_NO_UPDATE_CHECK=1", "DENO_NO_PROMPT=1"};
    // With no path given, the variable is left out altogether rather than set to nothing.
    EXPECT_EQ(engineEnvironment(inherited, "/e"), common);
    std::vector<std::string> named = common;
    named.emplace_back("ORVANTO_ARIA2C=/home/user/.local/bin/aria2c");
    EXPECT_EQ(engineEnvironment(inherited, "/e", "/home/user/.local/bin/aria2c"), named);
}
