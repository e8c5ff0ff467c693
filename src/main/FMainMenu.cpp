// The main menu. Items are QActions named as the menu items; a part of the
// window that owns an item's command connects it with SetMenuHandler.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include "FMain.h"
#include "LVclControls.h"

namespace {

struct MenuEntry {
    const char* name;
    const char* caption;
    bool visible;
};

// Submenus and their items in menu order; "-" names a separator, whose
// caption field carries the separator's own name.
struct MenuDef {
    MenuEntry menu;
    std::initializer_list<MenuEntry> items;
};

}  // namespace

void TfmMain::BuildMenus() {
    const MenuDef menus[] = {
        {{"File", "File", true},
         {{"Open", "Open", true},
          {"Save", "Save", true},
          {"-", "N1", true},
          {"Upload", "Upload", true},
          {"Download", "Download", true},
          {"-", "N2", false},
          {"FactoryDefault", "Factory Default", false},
          {"-", "N3", true},
          {"Exit", "Exit", true}}},
        {{"Link", "Link", true}, {}},
        {{"Copy", "Copy", true}, {}},
        {{"Lock", "Lock", true}, {}},
        {{"LockMode", "Lock Mode", false}, {}},
        {{"SettingID", "Setting ID", false}, {}},
        {{"NetworkSetup", "Setting ID/IP", false}, {}},
        {{"InOutSelect", "In/Out Select", true}, {}},
        {{"InSelect", "In Select", false},
         {{"InAnalog", "Analog", true}, {"InDigital", "AES/EBU", true}}},
        {{"OutSelect", "Out Select", false},
         {{"OutAnalog", "Analog", true}, {"OutDigital", "AES/EBU", true}}},
        {{"TestTone", "Test Tone", true}, {}},
        {{"ChNameList", "Channel Name", true}, {}},
        {{"SourceSelect", "Source Select", true}, {}},
        {{"LanguageSel", "\u8bed\u8a00", true},
         {{"ChineseSimplified", "\u4e2d\u6587", true},
          {"ChineseTraditional", "Troditional Chinese", false},
          {"English", "English", true}}},
        {{"Help", "Help", true},
         {{"Rs232Code", "RS232 Code Table", true},
          {"MemoShow", "Memo Show", false},
          {"HidData", "HidData", false},
          {"-", "N4", false},
          {"LockSetup", "Lock", false},
          {"BlockDiagram", "Diagram", false},
          {"About", "About", true}}},
        {{"Connect", "Connect", false},
         {{"Connected", "Connect", true},
          {"-", "N6", true},
          {"ConnectHelp", "Connect Help", false}}},
    };

    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu");
    for (const MenuDef& def : menus) {
        if (def.items.size() == 0) {
            // A command of the top row: an item of the bar itself.
            QAction* a = bar->addAction(QString::fromUtf8(def.menu.caption));
            a->setObjectName(def.menu.name);
            a->setParent(this);
            a->setVisible(def.menu.visible);
            continue;
        }
        QMenu* menu = bar->addMenu(QString::fromUtf8(def.menu.caption));
        menu->setObjectName(QString(def.menu.name) + "Menu");
        QAction* head = menu->menuAction();
        head->setObjectName(def.menu.name);
        head->setParent(this);
        head->setVisible(def.menu.visible);
        for (const MenuEntry& item : def.items) {
            QAction* a = std::string_view(item.name) == "-"
                             ? menu->addSeparator()
                             : menu->addAction(QString::fromUtf8(item.caption));
            a->setObjectName(std::string_view(item.name) == "-" ? item.caption : item.name);
            a->setParent(this);
            a->setVisible(item.visible);
        }
    }

    // The language items: exactly one ticked; the language table sets them.
    for (const char* n : {"ChineseSimplified", "ChineseTraditional", "English"})
        MenuItem(n)->setCheckable(true);
    MenuItem("ChineseSimplified")->setProperty("Tag", 0);
    MenuItem("ChineseTraditional")->setProperty("Tag", 1);
    MenuItem("English")->setProperty("Tag", 2);
    MenuItem("English")->setChecked(true);

    SetMenuHandler("Save", [this] { SaveClick(); });
    SetMenuHandler("Exit", [this] { ExitClick(); });
    // Analog / AES/EBU: tick the item, untick its partner, show or hide the panel.
    struct Pair {
        const char *item, *partner, *panel;
        bool show;
    };
    const Pair pairs[] = {{"InAnalog", "InDigital", "plAesIn1", false},
                          {"InDigital", "InAnalog", "plAesIn1", true},
                          {"OutAnalog", "OutDigital", "plAesOut1", false},
                          {"OutDigital", "OutAnalog", "plAesOut1", true}};
    for (const Pair& p : pairs) {
        MenuItem(p.item)->setCheckable(true);
        SetMenuHandler(p.item, [this, p] {
            MenuItem(p.item)->setChecked(true);
            MenuItem(p.partner)->setChecked(false);
            if (auto* panel = Find<QWidget>(p.panel)) panel->setVisible(p.show);
        });
    }
    // Connect / Disconnect: the connect button's own click.
    SetMenuHandler("Connected", [this] {
        if (auto* b = Find<TRzBmpButton>("rzbMenuLink")) b->click();
    });
    // Items whose command does nothing.
    for (const char* n : {"SettingID", "BlockDiagram", "ConnectHelp"}) SetMenuHandler(n, [] {});
}

QAction* TfmMain::MenuItem(const QString& name) const {
    return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

void TfmMain::SetMenuHandler(const QString& name, std::function<void()> handler) {
    QAction* a = MenuItem(name);
    if (!a) return;
    auto old = menuHandlers.find(name);
    if (old != menuHandlers.end()) disconnect(old->second);
    menuHandlers[name] = connect(a, &QAction::triggered, this, [h = std::move(handler)] { h(); });
}
