#pragma once
// Message boxes: every box of the windows goes through showMessage(), so that
// a test can answer it (ScopedMessageAnswerer) instead of a person.
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace toolkit {

enum class MessageKind {
    Exclamation,  // exclamation icon and an OK button
    YesNo,        // Yes and No buttons, no icon
};

enum class MessageAnswer { Ok, Yes, No };

struct MessageRequest {
    MessageKind kind;
    QString text;
    QString caption;
};

// Shows a modal box over parent (or the active window) and returns the
// answer: Ok for an exclamation box, Yes or No for a Yes/No box.
MessageAnswer showMessage(QWidget* parent, MessageKind kind, const QString& text, const QString& caption = QString());

// While it lives, message boxes are not shown: each request is recorded and
// answered by the given answerer (by default OK for an exclamation box and
// Yes for a Yes/No box). Restores real boxes when it goes.
class ScopedMessageAnswerer {
public:
    using Answerer = std::function<MessageAnswer(const MessageRequest&)>;
    explicit ScopedMessageAnswerer(Answerer answerer = {});
    ~ScopedMessageAnswerer();
    ScopedMessageAnswerer(const ScopedMessageAnswerer&) = delete;
    ScopedMessageAnswerer& operator=(const ScopedMessageAnswerer&) = delete;

    const std::vector<MessageRequest>& requests() const { return requests_; }
    void clear() { requests_.clear(); }

private:
    friend MessageAnswer showMessage(QWidget*, MessageKind, const QString&, const QString&);
    Answerer answerer_;
    std::vector<MessageRequest> requests_;
};

}  // namespace toolkit
