/*
 * Checks the multipart/form-data body and headers that a form produces for an HTTP request, byte
 * for byte. Fields are added first, then getBody builds the body, and only after that can
 * getHeaders give its length. Expected texts are put together around the form's own boundary,
 * which is random and so has to be read from the object.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "Module/network/MultipartFormData.h"

TEST(MultipartFormData, TheExampleBodyByteForByte) {
    MultipartFormData form;
    form.addField("token", "t");
    form.addField("uid", 7);
    const std::string b = form.boundary();
    const std::string body = form.getBody();
    // Two empty lines come before the first delimiter, and they count towards Content-Length as
    // well.
    const std::string expected = "\r\n\r\n"
                                 "--" + b + "\r\n"
                                 "Content-Disposition: form-data; name=\"token\"\r\n\r\n"
                                 "t\r\n"
                                 "--" + b + "\r\n"
                                 "Content-Disposition: form-data; name=\"uid\"\r\n\r\n"
                                 "7"
                                 "\r\n--" + b + "--\r\n";
    EXPECT_EQ(body, expected);

    const auto& headers = form.getHeaders();
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(headers[0], (std::pair<std::string, std::string>{"MIME-Version", "1.0"}));
    EXPECT_EQ(headers[1], (std::pair<std::string, std::string>{"Content-Type", "multipart/form-data; boundary=" + b}));
    EXPECT_EQ(headers[2], (std::pair<std::string, std::string>{"Content-Length", std::to_string(expected.size())}));
}

TEST(MultipartFormData, LineEndsAndTheLastField) {
    struct Case {
        std::string first, last;  // values of an earlier and of the last field
        std::string firstSent, lastSent;
    } cases[] = {
        {"a\r\nb", "a\r\nb", "a\r\nb", "ab"},  // CR LF stays in an earlier field, goes from the last
        {"a\nb", "a\nb", "a\r\nb", "a\r\nb"},  // a lone LF becomes CR LF everywhere
        {"a\rb", "a\rb", "a\r\nb", "a\r\nb"},
        {"a\n\rb", "x\r\n\r\ny", "a\r\nb", "xy"},
        {"花 1.5", "2.5", "花 1.5", "2.5"},
    };
    // In the last field, a CR LF already present is removed while a lone CR or LF becomes CR LF:
    // "a\r\nb" gives "ab", but "a\nb" gives "a\r\nb". Removal therefore has to come before
    // conversion. An LF CR pair counts as one line end.
    for (const Case& c : cases) {
        MultipartFormData form;
        form.addField("first", c.first);
        form.addField("last", c.last);
        const std::string b = form.boundary();
        std::string expected = "\r\n\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"first\"\r\n\r\n" +
                               c.firstSent + "\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"last\"\r\n\r\n" +
                               c.lastSent + "\r\n--" + b + "--\r\n";
        EXPECT_EQ(form.getBody(), expected) << c.first << " / " << c.last;
    }
}

TEST(MultipartFormData, EmptyFormAndNumbers) {
    MultipartFormData form;
    // With no fields, the two opening line ends run straight into the one that belongs to the
    // closing delimiter, which makes three.
    EXPECT_EQ(form.getBody(), "\r\n\r\n\r\n--" + form.boundary() + "--\r\n");
    EXPECT_EQ(MultipartFormData::fieldText(7), "7");
    EXPECT_EQ(MultipartFormData::fieldText(-3), "-3");
    EXPECT_EQ(MultipartFormData::fieldText(2.5), "2.5");
    EXPECT_EQ(MultipartFormData::fieldText(1700000000), "1700000000");
}

TEST(MultipartFormData, EveryObjectGetsAFreshBoundary) {
    std::set<std::string> boundaries;
    for (int i = 0; i < 100; ++i) {
        MultipartFormData form;
        EXPECT_TRUE(std::regex_match(form.boundary(), std::regex("MPFD-[0-9a-f]{40}"))) << form.boundary();
        boundaries.insert(form.boundary());
    }
    // The set drops duplicates, so a size of 100 means that no boundary came twice.
    EXPECT_EQ(boundaries.size(), 100u);
}

TEST(MultipartFormDataDeathTest, HeadersNeedTheBodyFirst) {
    MultipartFormData form;
    form.addField("a", "b");
    // Asking for headers before the body exists ends the program, with a message that names the
    // call to make first.
    EXPECT_DEATH(form.getHeaders(), "getBody");
}
