#pragma once
// Number images: a whole number drawn as a row of digit pictures ("<folder>/<digit>.png" in the
// resources), 2 units apart, kept centred on the image's position whatever the count of digits.
#include <memory>
#include <string>

#include "eng/display_object.h"
#include "eng/json.h"

class NumberImage : public eng::Group {
public:
    // Redraws the digits of the value's text form in place.
    void text(const eng::Json& value);

    const std::string& folder() const { return folder_; }
    std::shared_ptr<eng::Group> digits() const { return digits_.lock(); }

    static constexpr float kDigitGap = 2;

private:
    friend std::shared_ptr<NumberImage> newNumberImage(const std::shared_ptr<eng::Group>&, const eng::Json&,
                                                       const std::string&, float, float);
    std::string folder_;
    std::weak_ptr<eng::Group> digits_;
};

// `newImage` of `number`: the value (converted to a number first, so "12" draws 1 and 2), the digit
// folder ("Images/badge", "Images/number", "Images/growth"), the image's centre.
std::shared_ptr<NumberImage> newNumberImage(const std::shared_ptr<eng::Group>& parent, const eng::Json& value,
                                            const std::string& folder, float x = 0, float y = 0);

namespace number {
inline std::shared_ptr<NumberImage> newImage(const std::shared_ptr<eng::Group>& parent, const eng::Json& value,
                                             const std::string& folder, float x = 0, float y = 0) {
    return newNumberImage(parent, value, folder, x, y);
}
// The text a value is drawn from: whole numbers without a fraction, texts as they are.
std::string textForm(const eng::Json& value);
} // namespace number
