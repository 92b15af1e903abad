// The story files follow the row form, every chapter has all its parts, and the other data files hold
// what the screens read from them.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "story_data.h"

using namespace assets_test;

// Checks the raw rows, each an array of id, chapter, part and text. The ASSERT checks guard the
// indexing and conversions after them and end the test at the first misshapen row; the EXPECT
// checks let it go on, so one run can report several bad values.
TEST(StoryData, EveryRowHasAReadableIdAChapterAPartAndAText) {
    const auto rows = readJson("Json/shortStory.json");
    ASSERT_TRUE(rows.is_array());
    std::set<std::string> ids;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dump());
        ASSERT_TRUE(row.is_array());
        ASSERT_EQ(row.size(), 4u);
        ASSERT_TRUE(row[0].is_string());
        EXPECT_FALSE(row[0].get<std::string>().empty());
        // insert() reports false in second when the id is already in the set, so the later of two
        // equal ids fails.
        EXPECT_TRUE(ids.insert(row[0].get<std::string>()).second) << "row ids are unique";
        const auto chapter = asNumber(row[1]), part = asNumber(row[2]);
        // Both conversions must have succeeded before the range checks dereference them.
        ASSERT_TRUE(chapter && part);
        EXPECT_GE(*chapter, 1);
        EXPECT_LE(*chapter, 11);
        EXPECT_GE(*part, 1);
        EXPECT_LE(*part, 10);
        ASSERT_TRUE(row[3].is_string());
        EXPECT_FALSE(row[3].get<std::string>().empty());
    }
}

// Counts pages per (chapter, part) pair, then checks each expected pair. Parts 1 to 9 are the side
// stories with 1 to 3 pages each; part 10 is the chapter story with 4 to 8.
TEST(StoryData, EveryChapterHasNineSideStoriesAndItsChapterStory) {
    std::map<std::pair<int, int>, int> pages;
    for (const Page& p : storyPages()) ++pages[{p.chapter, p.part}];
    for (int chapter = 1; chapter <= 11; ++chapter) {
        for (int part = 1; part <= 9; ++part) {
            // Looking up an absent pair inserts a count of 0, so a missing side story fails the
            // lower bound instead of going unnoticed.
            const int n = pages[{chapter, part}];
            EXPECT_GE(n, 1) << "chapter " << chapter << " side story " << part;
            EXPECT_LE(n, 3) << "chapter " << chapter << " side story " << part;
        }
        const int n = pages[{chapter, 10}];
        EXPECT_GE(n, 4) << "chapter " << chapter;
        EXPECT_LE(n, 8) << "chapter " << chapter;
    }
}

TEST(StoryData, PrologueHasPages) {
    const auto rows = readJson("Json/prologue.json");
    ASSERT_TRUE(rows.is_array());
    EXPECT_GE(prologuePages().size(), 3u);
    // Compares the parsed pages with the raw rows, so a row that yields no page shows up as a
    // difference in size.
    EXPECT_EQ(prologuePages().size(), rows.size()) << "every prologue row carries its text in position 4";
}

TEST(TitlesData, ElevenChapterTitlesAndThePromotedAppsTitle) {
    const auto titles = readJson("Json/titles.json");
    ASSERT_TRUE(titles.is_object());
    ASSERT_TRUE(titles["chapterTitles"].is_array());
    // One title for each of the chapters 1 to 11 that the story tests accept.
    ASSERT_EQ(titles["chapterTitles"].size(), 11u);
    for (const auto& t : titles["chapterTitles"]) {
        ASSERT_TRUE(t.is_string());
        EXPECT_FALSE(t.get<std::string>().empty());
    }
    ASSERT_TRUE(titles["promotedAppTitle"].is_string());
    EXPECT_FALSE(titles["promotedAppTitle"].get<std::string>().empty());
}

TEST(ParticleData, StarBurstDescribesAShortBurstWithAShippedTexture) {
    const auto p = readJson("Json/im_seeing_stars.json");
    ASSERT_TRUE(p.is_object());
    for (const char* key : {"duration", "emissionRate", "maxParticles", "life", "lifeVariance", "speed",
                            "speedVariance", "angle", "angleVariance", "startScale", "startScaleVariance",
                            "endScale", "startAlpha", "endAlpha", "rotationSpeed", "rotationSpeedVariance"}) {
        SCOPED_TRACE(key);
        // Ends the test before the lookup, because p is const and indexing it cannot add a missing
        // key.
        ASSERT_TRUE(p.contains(key));
        EXPECT_TRUE(p[key].is_number());
    }
    for (const char* key : {"gravity", "startColor", "endColor"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(p[key].is_array());
        // Gravity is a pair, while the two colours have three components each, with no alpha among
        // them; alpha comes from the separate startAlpha and endAlpha numbers.
        EXPECT_EQ(p[key].size(), std::string(key) == "gravity" ? 2u : 3u);
        for (const auto& v : p[key]) EXPECT_TRUE(v.is_number());
    }
    // a burst, not an endless emitter: the piece's reveal fades it out after 800 ms
    EXPECT_GT(p["duration"].get<double>(), 0);
    // The duration is in seconds, so 0.8 is the 800 ms limit: exactly 0.8 passes and 0.9 fails.
    EXPECT_LE(p["duration"].get<double>(), 0.8);
    ASSERT_TRUE(p["blend"].is_string());
    EXPECT_TRUE(p["blend"] == "add" || p["blend"] == "normal");
    ASSERT_TRUE(p["texture"].is_string());
    // Loading decodes the image, so a texture that exists but cannot be read as a picture fails
    // just as a missing one does.
    SDL_Surface* tex = IMG_Load(resource(p["texture"].get<std::string>()).c_str());
    ASSERT_NE(tex, nullptr) << IMG_GetError();
    SDL_FreeSurface(tex);
}
