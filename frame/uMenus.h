// The framework's menus: every item drawn by DrawMenuItem into a TDBitmap (through one proxy
// style that PrepareMenu puts on the bar and on each pop-up), item pictures looked up by the
// item's name, shortcut texts, tool buttons made from menu items, and ShellOpen, which hands
// files, folders and web addresses to the desktop without a shell in between.
//
// A menu item is a QAction; its name is the action's object name (for a submenu, its QMenu's
// when the action has none). A shortcut is kept as the 16-bit value of pKeys.h in the action's
// "ShortCut" property and only shown: the keyboard belongs to the child, so no menu entry takes
// a key.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/uDButton.h"
#include "graphics/uDBitmap.h"

class QAction;
class QMenu;
class QMenuBar;
class QStyle;
class QUrl;
class QWidget;
class TCanvas;

// Item pictures are MenuImageSize square (16 at 96 pixels per inch), the picture column and
// tool buttons MenuIconSize (controls/uDButton.h).
int MenuImageSize();
int MenuPixelsPerInch();

// The text of a 16-bit shortcut value: the key's name with "Shift+", "Ctrl+", "Alt+" before it.
std::string ShortCutText(std::uint16_t ShortCut);

// --- Items --------------------------------------------------------------------------------

std::string MenuItemName(const QAction* Item);
// The item's caption with "&" prefixes resolved ("&&" stays one "&").
std::string MenuItemCaption(const QAction* Item);
std::uint16_t MenuItemShortCut(const QAction* Item);
void SetMenuItemShortCut(QAction* Item, std::uint16_t ShortCut);
// The item's picture (empty when it has none). Setting one replaces the action's icon.
const TDBitmap& MenuItemBitmap(const QAction* Item);
void SetMenuItemBitmap(QAction* Item, const TDBitmap& Bitmap);

// The name a picture is looked up by: trailing digits cut, and one underscore before them.
std::string MenuImageBaseName(const std::string& ItemName);
// The file names tried, in order: Name, then Name cut before its last capital, and so on.
std::vector<std::string> MenuImageCandidates(const std::string& Name);
// The first candidate found in GraphDir + "Images/" as a MenuImageSize square; pictures of
// fewer than 16 colours get a soft shine first. False and an empty bitmap when none is found.
bool LoadMenuImage(TDBitmap& Bitmap, const std::string& Name);

// --- Drawing ------------------------------------------------------------------------------

// What DrawMenuItem needs of an item.
struct TMenuItemLook {
  std::string Caption;  // with "&" prefixes; "-" is a separator
  std::uint16_t ShortCut = 0;
  bool Bar = false;  // an item of a main-menu bar
  bool Selected = false;
  bool Enabled = true;
  bool Checked = false;
  bool Radio = false;
  bool Default = false;
  bool SubMenu = false;
  bool InactiveMenu = false;  // the menu's window is not active
  const TDBitmap* Picture = nullptr;
  int Index = 0, Count = 1;  // the item's position in its menu, for the texture's gradient
};

struct TMenuItemSize {
  int Width = 0, Height = 0;
};
TMenuItemSize MeasureMenuItem(TCanvas& Canvas, const TMenuItemLook& Item);
// Sizes Buffer to Width × Height and draws the item into it; Canvas draws on Buffer.
void DrawMenuItem(TDBitmap& Buffer, TCanvas& Canvas, const TMenuItemLook& Item, int Width, int Height);
// The look of Item as it stands in Menu (a QMenu or QMenuBar).
TMenuItemLook MenuItemLook(const QWidget* Menu, const QAction* Item, bool Selected);

// Owner drawing for a bar and all pop-ups under it (or one pop-up and its submenus): the
// framework's style on each, pictures loaded for items that have none.
void PrepareMenu(QMenuBar* Menu);
void PrepareMenu(QMenu* Menu);
// The style PrepareMenu installs; one for the whole program.
QStyle* MenuStyle();
// The application's style: the desktop's own (or the one asked for with -style), except that the
// arrow of a menu bar too narrow for its items is read from its picture when first drawn instead
// of whenever a bar is made (reading it loads every image plug-in). Installed once the
// application exists and before the first menu bar.
void InstallApplicationStyle();
// The icon Base gives for Which, asked of Base only when the icon is first drawn or measured.
class QIcon;
QIcon DeferredStandardIcon(const QStyle* Base, int Which);

// --- Tool buttons and copies ----------------------------------------------------------------

// Tool buttons on Panel for the items of Menu that have a picture and an action of their own.
void FillToolPanel(QMenuBar* Menu, QWidget* Panel);
void FillToolPanel(QMenu* Menu, QWidget* Panel);
// Caption, checked, enabled and visible from each item of Source to the item at the same
// position counted from the end in Dest, through every submenu.
void CopyMenuStates(const QMenu* Source, QMenu* Dest);

// --- Opening documents ----------------------------------------------------------------------

// Opens a file, folder or web address (http, https, mailto) with the desktop's program for it,
// on a worker thread; "%NAME%" variables are expanded, relative names are taken from ExeDir.
// A name that cannot be opened is a Retry/Ignore question on the main thread. Parameters are
// logged only: the desktop opens documents, not programs.
void ShellOpen(const std::string& FileName, const std::string& Parameters = "");
// The URL ShellOpen hands to the desktop, or an empty URL with the reason in Error.
QUrl ShellOpenUrl(const std::string& FileName, std::string& Error);
// Opens are made on the main thread through this; tests replace it.
extern std::function<bool(const QUrl& Url)> ShellOpenHandler;
// Workers still running.
int ShellOpenRunning();
