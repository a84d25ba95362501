#pragma once
#include <functional>
#include <string>

#include "platform/Component.hpp"
#include "platform/Ref.hpp"

namespace engine {
class GameObject;
class ImageGraphic;
class Text;
}  // namespace engine

// Says why a purchase cannot be made, and offers coins: a small note that a
// press on an unaffordable button shows. Its object starts hidden; `text` is
// the sentence's label.
class CoinNote : public engine::Component {
public:
    engine::Ref<engine::Text> text;

    // "You need 120 coins; you have 40." and the note shows.
    void Show(int price, int balance);
    void Hide();
};

// A button that costs coins. While the player can pay (or needs not, see
// `owned`) it wears its own face; otherwise it is grey, and a press shows the
// note instead of doing nothing. Checked each frame while shown, so a balance
// changed anywhere (a purchase, a coin pack) shows at once.
class Affordable : public engine::Component {
public:
    // Coins one press costs; read each time, since prices live in the shop.
    std::function<int()> price;
    // True when a press costs nothing now (an item already in stock).
    std::function<bool()> owned;
    // What a press does when it can be paid for.
    std::function<void()> action;
    engine::Ref<CoinNote> note;
    std::string greyFace = "ButtonGrey";

    bool CanPay() const;
    // The button's listener: the action, or the note saying why not.
    void Press();

protected:
    void OnCreate() override;
    void OnEnable() override { Refresh(); }
    void OnUpdate() override { Refresh(); }

private:
    void Refresh();
    engine::Ref<engine::ImageGraphic> face_;
    std::string ownFace_;
    bool grey_ = false;
};
