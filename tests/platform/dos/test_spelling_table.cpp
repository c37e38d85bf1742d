// The table behind a directory's index, against a plain model of it: names added and erased in
// any case, through the table's growth, its wrapping around the end and the entries shifted back
// by each erase, and a clear between (as a rebuild does).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/spelling_table.h"

namespace {

using Model = std::map<std::string, std::set<std::string>>;  // lowered key -> its spellings

void expectSame(const pc::SpellingTable& table, const Model& model,
                const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        const std::string* found = table.find(key);
        auto it = model.find(key);
        if (it == model.end()) {
            EXPECT_EQ(found, nullptr) << key;
        } else {
            ASSERT_NE(found, nullptr) << key;
            EXPECT_EQ(*found, *it->second.begin()) << key;  // the least spelling stands for all
        }
    }
    std::multiset<std::string> names, expected;
    table.forEachName([&](const std::string& name) { names.insert(name); });
    for (const auto& [key, spellings] : model) expected.insert(spellings.begin(), spellings.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(table.size(), model.size());
}

TEST(SpellingTableTest, MatchesAModelThroughGrowthWrapAndErases) {
    // Keys of DOS length and longer (past the inline buffer of a string); every key in three
    // spellings, so some keys hold several names at once.
    std::vector<std::string> keys;
    for (int i = 0; i < 1500; ++i)
        keys.push_back("p" + std::to_string(i) + (i % 7 == 0 ? ".a-rather-long-extension" : ".t"));
    const auto spelling = [](const std::string& key, int form) {
        std::string s = key;
        for (size_t i = 0; i < s.size(); ++i)
            if ((form == 1 || (form == 2 && i % 2 == 0)) && s[i] >= 'a' && s[i] <= 'z')
                s[i] = static_cast<char>(s[i] - 0x20);
        return s;
    };

    pc::SpellingTable table;
    Model model;
    std::mt19937 random(13);
    for (int step = 1; step <= 60000; ++step) {
        // Adds win early (the table grows to thousands), erases later (it empties by turns).
        const int addPercent = step < 20000 ? 70 : (step < 40000 ? 35 : 60);
        const std::string& key = keys[random() % keys.size()];
        const std::string name = spelling(key, static_cast<int>(random() % 3));
        if (static_cast<int>(random() % 100) < addPercent) {
            table.add(name);
            model[key].insert(name);
        } else {
            table.erase(name);
            if (auto it = model.find(key);
                it != model.end() && it->second.erase(name) && it->second.empty())
                model.erase(it);
        }
        const std::string* found = table.find(key);
        ASSERT_EQ(found != nullptr, model.count(key) == 1) << "step " << step << " " << name;
        if (step % 5000 == 0) expectSame(table, model, keys);
        if (step == 30000) {  // a rebuild reads the directory anew into the same table
            table.clear();
            model.clear();
            expectSame(table, model, keys);
        }
    }
    expectSame(table, model, keys);
}

}  // namespace
