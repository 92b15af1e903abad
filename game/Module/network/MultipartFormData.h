#pragma once
// Builds multipart/form-data bodies for the game server. Every line end is CR LF, and every
// object gets a fresh boundary.
#include <string>
#include <utility>
#include <vector>

#include "eng/json.h"

class MultipartFormData {
public:
    struct Element {
        std::string name;
        std::string value;
    };
    using Headers = std::vector<std::pair<std::string, std::string>>;

    MultipartFormData();

    // Appends a field; numbers are written in their plain text form.
    void addField(const std::string& name, const eng::Json& value);
    // The body; also sets the Content-Type and Content-Length headers.
    std::string getBody();
    // The headers; getBody must have run first.
    const Headers& getHeaders() const;

    const std::string& boundary() const { return boundary_; }
    const std::vector<Element>& elements() const { return elements_; }

    // A value's text as it goes into a body ("7", "2.5", "t").
    static std::string fieldText(const eng::Json& value);

private:
    std::string boundary_;
    Headers headers_;
    std::vector<Element> elements_;
};
