// The game's actions, their keys and the pad's buttons.
#include "host/shared/controls.h"

#include <cctype>

namespace karpo {

namespace {

// clang-format off
constexpr std::string_view kActionNames[kActionCount] = {
  "none",
  "up", "down", "left", "right",
  "throw-1", "throw-2", "throw-3", "go-on", "quit", "enter",
  "aspect", "scaling", "fullscreen", "picture", "clip",
  "slot-previous", "slot-next", "slot-choose",
};

// Indexed by PadButton's numeric value, in both directions, so the order here must follow the enum
// exactly: "a" is 0 and "guide" is 16.
constexpr std::string_view kButtonNames[kPadButtons] = {
  "a", "b", "x", "y", "left-shoulder", "right-shoulder", "left-trigger", "right-trigger",
  "back", "start", "left-stick", "right-stick",
  "dpad-up", "dpad-down", "dpad-left", "dpad-right", "guide",
};

struct KeyName {
  std::string_view name;
  HostKey key;
};
// Searched by name in boundKeyFromName and by key in boundKeyName, so one row serves both ways.
// The function keys have no rows, since both functions work out their number instead.
constexpr KeyName kKeyNames[] = {
  {"up", HostKey::up}, {"down", HostKey::down}, {"left", HostKey::left}, {"right", HostKey::right},
  {"enter", HostKey::enter}, {"backspace", HostKey::backspace}, {"escape", HostKey::escape},
  {"tab", HostKey::tab}, {"home", HostKey::home}, {"end", HostKey::end}, {"pageup", HostKey::pageUp},
  {"pagedown", HostKey::pageDown}, {"insert", HostKey::insert}, {"delete", HostKey::del},
};
// clang-format on

constexpr std::string_view kShift = "shift+";

constexpr int index(Action action) { return static_cast<int>(action); }

}  // namespace

std::string_view actionName(Action action) { return kActionNames[index(action)]; }

// "none" is matched as well, so a caller that must not accept it has to test for Action::none
// itself, as takeLine does for key lines.
std::optional<Action> actionFromName(std::string_view name) {
  for (int i = 0; i < kActionCount; ++i)
    if (kActionNames[i] == name) return static_cast<Action>(i);
  return std::nullopt;
}

std::string actionNames() {
  std::string names;
  // Starts at 1 to leave out "none".
  for (int i = 1; i < kActionCount; ++i) {
    if (i > 1) names += ", ";
    names += kActionNames[i];
  }
  return names;
}

bool isDirection(Action action) {
  return action == Action::up || action == Action::down || action == Action::left || action == Action::right;
}

// The "shift+" prefix is taken off first, so what follows sees the bare name. One-character names
// are settled before the table and the function keys, which makes "f" the letter and "f1" the key.
std::optional<BoundKey> boundKeyFromName(std::string_view name) {
  BoundKey bound;
  if (name.substr(0, kShift.size()) == kShift) {
    bound.shift = true;
    name.remove_prefix(kShift.size());
  }
  if (name == "space") {
    if (bound.shift) return std::nullopt;  // Shift with a typing key types something else
    bound.typed = ' ';
    return bound;
  }
  if (name.size() == 1) {
    const char c = name[0];
    // The digits choose the slots and throw; an upper-case letter is only typed with Shift, which
    // the game never takes.
    if (bound.shift || c <= ' ' || c >= 0x7F || std::isdigit(static_cast<unsigned char>(c)) != 0 ||
        std::isupper(static_cast<unsigned char>(c)) != 0)
      return std::nullopt;
    // `key` stays HostKey::other for a typed character. defaultKeyOf builds its 'g' and 'q' the
    // same way, and BoundKey's equality compares every member, so the two forms must agree.
    bound.typed = c;
    return bound;
  }
  for (const KeyName& k : kKeyNames) {
    if (k.name == name) {
      bound.key = k.key;
      return bound;
    }
  }
  // Takes f1 to f12: "f12" gives 1, then 1 * 10 + 2 = 12. "f13" is out of range, and a leading
  // zero as in "f01" is refused so that each key has one spelling.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
    int n = 0;
    for (const char c : name.substr(1)) {
      if (std::isdigit(static_cast<unsigned char>(c)) == 0) return std::nullopt;
      n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 12 || name[1] == '0') return std::nullopt;
    bound.key = functionKey(n);
    return bound;
  }
  return std::nullopt;
}

std::string boundKeyName(const BoundKey& key) {
  std::string name = key.shift ? std::string(kShift) : std::string();
  if (key.typed == ' ') return name + "space";
  if (key.typed != 0) return name + key.typed;
  for (const KeyName& k : kKeyNames)
    if (k.key == key.key) return name + std::string(k.name);
  // Counts from f1, which relies on HostKey numbering f1 to f12 consecutively. A key that is
  // neither in the table nor in that range comes out as "?".
  const int n = static_cast<int>(key.key) - static_cast<int>(HostKey::f1) + 1;
  if (n >= 1 && n <= 12) return name + "f" + std::to_string(n);
  return name + "?";
}

std::string_view padButtonName(PadButton button) { return kButtonNames[static_cast<int>(button)]; }

std::optional<PadButton> padButtonFromName(std::string_view name) {
  for (int i = 0; i < kPadButtons; ++i)
    if (kButtonNames[i] == name) return static_cast<PadButton>(i);
  return std::nullopt;
}

// The throws, the slot's actions and none fall to the default and have no key here. The keys
// listed all differ from one another; aspect and scaling, like picture and clip, differ only in
// Shift.
std::optional<BoundKey> defaultKeyOf(Action action) {
  switch (action) {
    case Action::up: return BoundKey{HostKey::up};
    case Action::down: return BoundKey{HostKey::down};
    case Action::left: return BoundKey{HostKey::left};
    case Action::right: return BoundKey{HostKey::right};
    case Action::goOn: return BoundKey{HostKey::other, false, 'g'};
    case Action::quit: return BoundKey{HostKey::other, false, 'q'};
    case Action::enter: return BoundKey{HostKey::enter};
    case Action::aspect: return BoundKey{functionKey(10)};
    case Action::scaling: return BoundKey{functionKey(10), true};
    case Action::fullscreen: return BoundKey{functionKey(11)};
    case Action::picture: return BoundKey{functionKey(12)};
    case Action::clip: return BoundKey{functionKey(12), true};
    default: return std::nullopt;
  }
}

// The throws, go-on and quit return their character at once, whatever the modifiers and `repeat`.
// The other actions go through mapHostKey with their default key, whatever key or button the
// player used.
KeyPress pressOfAction(Action action, KeyModifiers modifiers, bool repeat) {
  KeyPress press;
  switch (action) {
    case Action::throw1: press.key = KeyText::character('1'); return press;
    case Action::throw2: press.key = KeyText::character('2'); return press;
    case Action::throw3: press.key = KeyText::character('3'); return press;
    case Action::goOn: press.key = KeyText::character('g'); return press;
    case Action::quit: press.key = KeyText::character('q'); return press;
    // Only the key of the default binding is passed on below, not its Shift, so Shift has to be
    // set here; without it scaling would come out as aspect, and clip as picture.
    case Action::scaling:
    case Action::clip: modifiers.shift = true; break;
    default: break;
  }
  const std::optional<BoundKey> own = defaultKeyOf(action);
  if (!own) return press;  // the slot's actions: the pad's own business
  // An Alt held along with the player's key or button must not turn the default key into an Alt
  // combination such as Alt+Enter.
  modifiers.alt = false;
  // As the game's own key gives it, so that a command keeps its rules (no repeat, Shift).
  return mapHostKey(own->key, modifiers, repeat);
}

// Buttons not named here, such as the left trigger and the sticks, stay at Action::none, the zero
// that buttons_ is initialised with.
Controls::Controls() {
  for (int i = 0; i < kActionCount; ++i) keys_[i] = defaultKeyOf(static_cast<Action>(i));
  const auto button = [this](PadButton b, Action a) { buttons_[static_cast<int>(b)] = a; };
  button(PadButton::a, Action::throw1);
  button(PadButton::b, Action::throw2);
  button(PadButton::x, Action::throw3);
  button(PadButton::y, Action::goOn);
  button(PadButton::start, Action::enter);
  button(PadButton::back, Action::quit);
  button(PadButton::dpadUp, Action::up);
  button(PadButton::dpadDown, Action::down);
  button(PadButton::dpadLeft, Action::left);
  button(PadButton::dpadRight, Action::right);
  button(PadButton::leftShoulder, Action::slotPrevious);
  button(PadButton::rightShoulder, Action::slotNext);
  button(PadButton::rightTrigger, Action::slotChoose);
}

// The two kinds of line take effect at different times: a pad line changes its button at once,
// while a key line is only queued and does nothing until settle() runs.
Controls::Line Controls::takeLine(std::string_view name, std::string_view value) {
  constexpr std::string_view kKey = "key.", kPad = "pad.";
  if (name.substr(0, kKey.size()) == kKey) {
    const std::optional<Action> action = actionFromName(name.substr(kKey.size()));
    const std::optional<BoundKey> key = boundKeyFromName(value);
    // The slot's actions are the pad's: the keyboard has the digits.
    if (!action || *action == Action::none || *action >= Action::slotPrevious || !key) return Line::bad;
    given_.push_back({*action, *key});
    return Line::taken;
  }
  if (name.substr(0, kPad.size()) == kPad) {
    const std::optional<PadButton> button = padButtonFromName(name.substr(kPad.size()));
    const std::optional<Action> action = actionFromName(value);
    if (!button || !action) return Line::bad;
    // Several buttons may share an action, so there is no clash to settle. A later line for the
    // same button wins, and "none" leaves the button without an action.
    buttons_[static_cast<int>(*button)] = *action;
    return Line::taken;
  }
  return Line::notMine;
}

// All lines are applied before clashes are looked for, so `key.up = down` with `key.down = up`
// swaps the two keys without a refusal.
std::vector<std::string> Controls::settle() {
  // Every line in order (a later line for the same action wins over an earlier one); then, while
  // one key is two actions', the latest line among them is given back.
  std::array<int, kActionCount> line{};
  // -1 marks an action with no line of its own, so in a clash with a given key the action holding
  // its default wins: `key.up = left` alone is refused and left keeps its key.
  line.fill(-1);
  for (std::size_t i = 0; i < given_.size(); ++i) {
    keys_[index(given_[i].action)] = given_[i].key;
    line[index(given_[i].action)] = static_cast<int>(i);
  }
  std::vector<std::string> refused;
  // Searches afresh after each refusal, because giving a default back can cause a new clash. With
  // right = w, up = w, left = up in that order, up is refused first and returns to the cursor Up,
  // which then clashes with left's line, so left is refused too.
  for (;;) {
    int later = -1, other = -1;
    for (int a = 1; a < kActionCount && later < 0; ++a) {
      for (int b = a + 1; b < kActionCount && later < 0; ++b) {
        // Two actions without a key compare equal, so the empty ones are skipped first.
        if (!keys_[a] || keys_[a] != keys_[b]) continue;
        later = line[a] > line[b] ? a : b;
        other = later == a ? b : a;
      }
    }
    if (later < 0) break;
    const Action action = static_cast<Action>(later);
    // The refused key's name is taken before the next line overwrites it; the end of the sentence
    // names the key the action went back to.
    const std::string key = boundKeyName(*keys_[later]);
    keys_[later] = defaultKeyOf(action);
    line[later] = -1;
    const std::string name(actionName(action));
    std::string said = "key." + name;
    said += " = " + key;
    said += " refused: " + key;
    said += " is already ";
    said += actionName(static_cast<Action>(other));
    said += "'s key; " + name;
    said += keys_[later] ? " keeps " + boundKeyName(*keys_[later]) : std::string(" has no key of its own");
    refused.push_back(std::move(said));
  }
  given_.clear();
  // Judged by the resulting keys, not by whether there were lines: a refused line, or one that
  // names the action's own default, leaves this true.
  keyboardAsIs_ = true;
  for (int a = 0; a < kActionCount; ++a)
    if (keys_[a] != defaultKeyOf(static_cast<Action>(a))) keyboardAsIs_ = false;
  return refused;
}

// The match is exact, Shift included: with up on the plain cursor key, Shift and that key together
// give nothing here.
std::optional<Action> Controls::actionOfKey(const BoundKey& key) const {
  for (int a = 1; a < kActionCount; ++a)
    if (keys_[a] == key) return static_cast<Action>(a);
  return std::nullopt;
}

// Looks only at the action whose default this key is. After `key.up = w` and `key.down = up` it is
// true for the cursor Up although that key now means down, so actionOfKey has to be asked for the
// key's present meaning.
bool Controls::movedAway(const BoundKey& key) const {
  for (int a = 1; a < kActionCount; ++a) {
    const auto action = static_cast<Action>(a);
    if (defaultKeyOf(action) == key && keys_[a] != key) return true;
  }
  return false;
}

}  // namespace karpo
