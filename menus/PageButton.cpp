/*
 * Turns a tap into a page change, refused without a server or while inactive.
 */
#include "menus/PageButton.hpp"

#include "menus/UIServer.hpp"

bool PageButton::OnClick() {
    UIServer* server = UIServer::main();
    if (!server || !isActiveAndEnabled()) return false;
    return back ? server->ShowPreviousPageOnTap() : server->ShowPageOnTap(page);
}
