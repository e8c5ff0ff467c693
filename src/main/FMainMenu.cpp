// The main menu. Items are QActions named as the menu items; the table below
// binds each to its command.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include "FMain.h"
#include "LVclControls.h"

namespace {

using Command = void (*)(TfmMain&);

// An item with no command of its own (a submenu head, a separator).
constexpr Command kNoCommand = nullptr;
// Items whose window is built elsewhere connect themselves with
// SetMenuHandler when that window is created; until then they do nothing.
constexpr Command kOwnWindow = nullptr;
// Items kept from the original that do nothing when clicked.
void Nothing(TfmMain&) {}

struct MenuEntry {
    const char* name;
    const char* caption;
    bool visible;
    Command click;
};

// Submenus and their items in menu order; "-" names a separator, whose
// caption field carries the separator's own name.
struct MenuDef {
    MenuEntry menu;
    std::initializer_list<MenuEntry> items;
};

// Analog / AES/EBU: tick the item, untick its partner, show or hide the panel.
void SelectInterface(TfmMain& w, const char* item, const char* partner, const char* panel,
                     bool show) {
    w.MenuItem(item)->setChecked(true);
    w.MenuItem(partner)->setChecked(false);
    if (auto* p = w.Find<QWidget>(panel)) p->setVisible(show);
}

// Every item of the main menu with the command it runs: the one place where
// the menu is connected. The test of the menu walks this same bar.
const MenuDef kMenus[] = {
    {{"File", "File", true, kNoCommand},
     {{"Open", "Open", true, [](TfmMain& w) { w.OpenClick(); }},
      {"Save", "Save", true, [](TfmMain& w) { w.SaveClick(); }},
      {"PeqImport", "Import Filters...", true, [](TfmMain& w) { w.PeqImportClick(); }},
      {"-", "N1", true, kNoCommand},
      {"Upload", "Upload", true, [](TfmMain& w) { w.UploadClick(); }},
      {"Download", "Download", true, [](TfmMain& w) { w.DownloadClick(); }},
      {"-", "N2", false, kNoCommand},
      {"FactoryDefault", "Factory Default", false, [](TfmMain& w) { w.FactoryDefaultClick(); }},
      {"-", "N3", true, kNoCommand},
      {"Exit", "Exit", true, [](TfmMain& w) { w.ExitClick(); }}}},
    // Undo and Redo connect themselves (FMainUndo.cpp).
    {{"Edit", "Edit", true, kNoCommand},
     {{"Undo", "Undo", true, kOwnWindow}, {"Redo", "Redo", true, kOwnWindow}}},
    {{"Link", "Link", true, [](TfmMain& w) { w.LinkClick(); }}, {}},
    {{"Copy", "Copy", true, [](TfmMain& w) { w.CopyClick(); }}, {}},
    {{"Lock", "Lock", true, [](TfmMain& w) { w.LockClick(); }}, {}},
    {{"LockMode", "Lock Mode", false, [](TfmMain& w) { w.LockModeClick(); }}, {}},
    {{"SettingID", "Setting ID", false, Nothing}, {}},
    {{"NetworkSetup", "Setting ID/IP", false, [](TfmMain& w) { w.NetworkSetupClick(); }}, {}},
    {{"InOutSelect", "In/Out Select", true, kOwnWindow}, {}},
    {{"InSelect", "In Select", false, kNoCommand},
     {{"InAnalog", "Analog", true,
       [](TfmMain& w) { SelectInterface(w, "InAnalog", "InDigital", "plAesIn1", false); }},
      {"InDigital", "AES/EBU", true,
       [](TfmMain& w) { SelectInterface(w, "InDigital", "InAnalog", "plAesIn1", true); }}}},
    {{"OutSelect", "Out Select", false, kNoCommand},
     {{"OutAnalog", "Analog", true,
       [](TfmMain& w) { SelectInterface(w, "OutAnalog", "OutDigital", "plAesOut1", false); }},
      {"OutDigital", "AES/EBU", true,
       [](TfmMain& w) { SelectInterface(w, "OutDigital", "OutAnalog", "plAesOut1", true); }}}},
    {{"TestTone", "Test Tone", true, kOwnWindow}, {}},
    {{"ChNameList", "Channel Name", true, [](TfmMain& w) { w.ChNameListClick(); }}, {}},
    {{"SourceSelect", "Source Select", true, kOwnWindow}, {}},
    {{"LanguageSel", "\u8bed\u8a00", true, kNoCommand},
     {{"ChineseSimplified", "\u4e2d\u6587", true,
       [](TfmMain& w) { w.ChineseSimplifiedClick(w.MenuItem("ChineseSimplified")); }},
      // Kept hidden and without a command, as in the original.
      {"ChineseTraditional", "Troditional Chinese", false, kNoCommand},
      {"English", "English", true, [](TfmMain& w) { w.EnglishClick(w.MenuItem("English")); }}}},
    {{"Help", "Help", true, kNoCommand},
     {{"Rs232Code", "RS232 Code Table", true, kOwnWindow},
      {"MemoShow", "Memo Show", false, [](TfmMain& w) { w.MemoShowClick(); }},
      {"HidData", "HidData", false, [](TfmMain& w) { w.HidDataClick(); }},
      {"-", "N4", false, kNoCommand},
      {"LockSetup", "Lock", false, [](TfmMain& w) { w.LockSetupClick(); }},
      {"BlockDiagram", "Diagram", false, Nothing},
      {"PeqImportHelp", "Importing Filters", true, [](TfmMain& w) { w.PeqImportHelpClick(); }},
      {"About", "About", true, [](TfmMain& w) { w.AboutClick(); }}}},
    {{"Connect", "Connect", false, kNoCommand},
     {{"Connected", "Connect", true, [](TfmMain& w) { w.ConnectedClick(); }},
      {"-", "N6", true, kNoCommand},
      {"ConnectHelp", "Connect Help", false, Nothing}}},
};

}  // namespace

void TfmMain::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu");
    auto add = [this](QAction* a, const MenuEntry& e) {
        a->setObjectName(std::string_view(e.name) == "-" ? e.caption : e.name);
        a->setParent(this);
        a->setVisible(e.visible);
    };
    for (const MenuDef& def : kMenus) {
        if (def.items.size() == 0) {
            // A command of the top row: an item of the bar itself.
            add(bar->addAction(QString::fromUtf8(def.menu.caption)), def.menu);
            continue;
        }
        QMenu* menu = bar->addMenu(QString::fromUtf8(def.menu.caption));
        menu->setObjectName(QString(def.menu.name) + "Menu");
        add(menu->menuAction(), def.menu);
        for (const MenuEntry& item : def.items) {
            add(std::string_view(item.name) == "-"
                    ? menu->addSeparator()
                    : menu->addAction(QString::fromUtf8(item.caption)),
                item);
        }
    }

    // The language items: exactly one ticked; the language table sets them.
    for (const char* n : {"ChineseSimplified", "ChineseTraditional", "English"})
        MenuItem(n)->setCheckable(true);
    MenuItem("ChineseSimplified")->setProperty("Tag", 0);
    MenuItem("ChineseTraditional")->setProperty("Tag", 1);
    MenuItem("English")->setProperty("Tag", 2);
    MenuItem("English")->setChecked(true);
    for (const char* n : {"InAnalog", "InDigital", "OutAnalog", "OutDigital"})
        MenuItem(n)->setCheckable(true);

    auto bind = [this](const MenuEntry& e) {
        if (e.click != nullptr) SetMenuHandler(e.name, [this, click = e.click] { click(*this); });
    };
    for (const MenuDef& def : kMenus) {
        bind(def.menu);
        for (const MenuEntry& item : def.items) bind(item);
    }
}

// Menu commands that open a dialog of their own, modal.
void TfmMain::CopyClick() {
    if (menuDialogs.copy) menuDialogs.copy();
}

void TfmMain::LockClick() {
    if (menuDialogs.lockSetup) menuDialogs.lockSetup();
}

void TfmMain::LockSetupClick() {
    LockClick();  // the hidden twin of Lock
}

void TfmMain::LockModeClick() {
    if (menuDialogs.lockMode) menuDialogs.lockMode();
}

void TfmMain::AboutClick() {
    if (menuDialogs.about) menuDialogs.about();
}

// Connect / Disconnect: the connect button's own click.
void TfmMain::ConnectedClick() {
    if (auto* b = Find<TRzBmpButton>("rzbMenuLink")) b->click();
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
