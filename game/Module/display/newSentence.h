#pragma once
// The typewriter text: every character is its own text object; they fade in one after another,
// optionally with a sound each, and a listener is told when the whole text shows.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "eng/audio.h"
#include "eng/display_object.h"
#include "eng/text_layout.h"
#include "eng/text_object.h"

struct SentenceOptions {
    std::optional<std::string> text;  // required (UTF-8)
    std::shared_ptr<eng::Group> group;
    float x = 0, y = 0;
    std::optional<float> width;  // wrap limit; the screen width - 100 when not given
    eng::FontFace font = eng::FontFace::Regular;
    float fontSize = 24;
    int64_t time = 80;  // fade-in of one character, ms
    std::function<void()> listener;
    std::optional<std::string> audioPath;  // played as each character begins to appear
};

class Sentence : public eng::Group {
public:
    // Shows every character at once, stops the fades and sounds, calls the listener.
    void show();
    void setFillColor(eng::Color color) override;
    // Plays / stops the sound of character n (1-based), when it has one.
    void play(size_t n);
    void stop(size_t n);

    size_t characterCount() const { return characters_.size(); }
    std::shared_ptr<eng::TextObject> character(size_t n) const;
    // Characters fully shown so far.
    size_t shownCount() const { return shown_; }
    bool finished() const { return shown_ == characters_.size(); }

private:
    friend std::shared_ptr<Sentence> newSentence(const SentenceOptions& options);
    void start(size_t index);

    std::vector<std::weak_ptr<eng::TextObject>> characters_;
    std::vector<int> channels_;  // the channel each character's sound plays on, 0 when silent
    eng::Sound sound_;
    std::function<void()> listener_;
    int64_t time_ = 80;
    std::string tag_;
    size_t shown_ = 0;
    bool stopped_ = false;
};

// The characters of a UTF-8 text, cut at lead bytes: 0xC0-0xDF starts 2 bytes, 0xE0-0xEF 3,
// 0xF0-0xF7 4, anything else is a character of its own; a character cut short ends at the text's end.
std::vector<std::string> splitCharacters(std::string_view text);

// Stops with "Error: options.text not found!" when no text is given.
std::shared_ptr<Sentence> newSentence(const SentenceOptions& options);
