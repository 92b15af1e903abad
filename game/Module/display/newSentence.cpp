/*
 * Lays out a text as one object per character, all invisible at first, and then reveals them
 * through a chain of fades in which the end of one starts the next. The group's children are the
 * characters, while the sentence keeps only weak pointers to them plus a parallel list of sound
 * channels. Showing everything at once sets a stop flag that the chain checks before each step.
 * Indexes are 0-based inside the chain and 1-based in the public methods.
 */
#include "Module/display/newSentence.h"

#include "Module/main_config/main_config.h"
#include "Module/print/print.h"
#include "eng/transition.h"

namespace {
const char* const kTextNotFound = "Error: options.text not found!";
constexpr float kLineGap = 5;

// Gives each sentence its own transition tag, so cancelling one text's fades leaves those of other
// sentences running.
uint64_t nextSentenceId() {
    static uint64_t id = 0;
    return ++id;
}
} // namespace

std::vector<std::string> splitCharacters(std::string_view text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        if (lead >= 0xC0 && lead <= 0xDF) length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
        else if (lead >= 0xF0 && lead <= 0xF7) length = 4;
        // Limits a cut-off character to the bytes that remain, so i lands exactly on the end. The
        // length is at least 1, so every round moves forward.
        length = std::min(length, text.size() - i);
        out.emplace_back(text.substr(i, length));
        i += length;
    }
    return out;
}

std::shared_ptr<Sentence> newSentence(const SentenceOptions& options) {
    // The rest of the function dereferences options.text and relies on fatal not returning.
    if (!options.text) fatal(kTextNotFound);
    auto sentence = std::make_shared<Sentence>();
    sentence->listener_ = options.listener;
    sentence->time_ = options.time;
    sentence->tag_ = "newSentence-" + std::to_string(nextSentenceId());
    if (options.audioPath) sentence->sound_ = eng::audio().load(*options.audioPath);

    const float wrap = options.width.value_or(g::W - 100);
    eng::TextStyle style;
    style.font = options.font;
    style.size = options.fontSize;

    // One line's height, whatever character ends the line before (a break character is itself a
    // text of two empty lines, and would push the next line lower still).
    const float lineStep = eng::layoutText("一", style).height + kLineGap;

    std::shared_ptr<eng::TextObject> previous;
    for (const std::string& ch : splitCharacters(*options.text)) {
        float x = 0, y = 0;
        if (previous) {
            // The wrap test looks at where a character starts, not where it ends. With a limit of
            // 300, one starting at 300 stays on the line and reaches past the limit by its own
            // width, while one starting at 301 goes to the next line.
            x = previous->x + previous->width();
            y = previous->y;
            // A break and a wrap both start the next line one line height lower: the engine's
            // text boxes are as tall as their lines on every platform (a phone's taller native
            // boxes were once met with a smaller step after a break, which left lines cramped).
            if (ch == "\n" || x > wrap) {
                x = 0;
                y = previous->y + lineStep;
            }
        }
        // A line break becomes an object too, placed at the start of the new line. It counts in
        // characterCount and takes its turn in the fades, with its sound.
        auto object = eng::TextObject::create(ch, x, y, style);
        object->alpha = 0;
        sentence->insert(object);
        sentence->characters_.push_back(object);
        previous = object;
    }
    // One channel slot per character, all silent; play and stop index this list by n - 1, so it
    // must keep the same length as characters_.
    sentence->channels_.assign(sentence->characters_.size(), 0);
    sentence->x = options.x;
    sentence->y = options.y;
    if (options.group) options.group->insert(sentence);

    // An empty text has no fade whose end could report completion, so the listener is called here,
    // before the caller has received the sentence.
    if (sentence->characters_.empty()) {
        if (sentence->listener_) sentence->listener_();
    } else {
        sentence->start(0);
    }
    return sentence;
}

// If the character is already gone, the chain ends here without calling the listener.
void Sentence::start(size_t index) {
    if (stopped_ || index >= characters_.size()) return;
    auto character = characters_[index].lock();
    if (!character) return;
    play(index + 1);
    eng::TransitionParams params;
    params.values = {{eng::Prop::Alpha, 1}};
    params.time = time_;
    params.tag = tag_;
    // The pending fade must not keep a closed sentence alive, so it holds a weak pointer.
    // shared_from_this needs a shared owner, which is why the chain starts from newSentence and
    // not from a constructor.
    std::weak_ptr<Sentence> self = std::static_pointer_cast<Sentence>(shared_from_this());
    params.onComplete = [self, index] {
        auto sentence = self.lock();
        if (!sentence || sentence->stopped_) return;
        // Updated before the listener is called, so finished() is already true inside it.
        sentence->shown_ = index + 1;
        if (index + 1 < sentence->characters_.size()) {
            sentence->start(index + 1);
        } else if (sentence->listener_) {
            sentence->listener_();
        }
    };
    eng::transitions().to(character, params);
}

void Sentence::show() {
    // Set before the fades are cancelled, so a completion callback that still arrives does not
    // start another character.
    stopped_ = true;
    eng::transitions().cancelTag(tag_);
    for (size_t i = 0; i < characters_.size(); ++i) {
        if (auto c = characters_[i].lock()) c->alpha = 1;
        stop(i + 1);
    }
    shown_ = characters_.size();
    if (listener_) listener_();
}

void Sentence::setFillColor(eng::Color color) {
    for (auto& weak : characters_)
        if (auto c = weak.lock()) c->setFillColor(color);
}

// Does nothing when n is out of range or the sentence has no sound. The returned channel is kept
// so that stop can find it.
void Sentence::play(size_t n) {
    if (n == 0 || n > characters_.size() || !sound_) return;
    channels_[n - 1] = eng::audio().play(sound_);
}

void Sentence::stop(size_t n) {
    if (n == 0 || n > channels_.size() || channels_[n - 1] == 0) return;
    eng::audio().stop(channels_[n - 1]);
    // Clearing the slot makes a second stop do nothing, rather than stop a channel that may by
    // then be playing something else.
    channels_[n - 1] = 0;
}

std::shared_ptr<eng::TextObject> Sentence::character(size_t n) const {
    return n >= 1 && n <= characters_.size() ? characters_[n - 1].lock() : nullptr;
}
