/*
 * Ties a button's look and its press to one test, CanPay. Refresh swaps the face when the answer
 * changes, while Press asks again and either runs the action or shows the note. No coins are
 * deducted here; that is left to the action.
 */
#include "menus/Affordable.hpp"

#include "menus/Shop.hpp"
#include "platform/GameObject.hpp"
#include "platform/ui/Graphic.hpp"

void CoinNote::Show(int price, int balance) {
    if (engine::Text* label = text.get())
        label->text = "You need " + std::to_string(price) + " coins; you have " + std::to_string(balance) + ".";
    gameObject().SetActive(true);
}

void CoinNote::Hide() { gameObject().SetActive(false); }

void Affordable::OnCreate() {
    if (engine::ImageGraphic* image = GetComponent<engine::ImageGraphic>()) {
        face_ = image;
        ownFace_ = image->picture;
    }
}

bool Affordable::CanPay() const {
    // Asked first, so an item in stock needs neither a shop nor a price.
    if (owned && owned()) return true;
    const Shop* shop = Shop::Main;
    return shop && price && shop->GetCurrentCoin() >= price();
}

void Affordable::Refresh() {
    const bool grey = !CanPay();
    // Refresh runs each frame, so the picture is written only on a change.
    if (grey == grey_) return;
    grey_ = grey;
    if (engine::ImageGraphic* image = face_.get()) image->picture = grey ? greyFace : ownFace_;
    // A note about a price that can now be paid says nothing true any more.
    if (!grey)
        if (CoinNote* n = note.get()) n->Hide();
}

void Affordable::Press() {
    if (CanPay()) {
        if (CoinNote* n = note.get()) n->Hide();
        if (action) action();
        return;
    }
    const Shop* shop = Shop::Main;
    // A missing price or shop is shown as 0.
    if (CoinNote* n = note.get()) n->Show(price ? price() : 0, shop ? shop->GetCurrentCoin() : 0);
}
