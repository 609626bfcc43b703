// The game's actions, the keys the player gives them and a pad's buttons and axes, as every host
// shares them: the names karpo.conf and the page use, a key given twice refused, and the pad's walk
// repeating at the held key's pace.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "host/shared/controls.h"
#include "host/shared/key_repeat.h"
#include "host/shared/pad_input.h"
#include "host/shared/player_input.h"

namespace karpo {
namespace {

// Reading a name back must lead to the value it came from, so two actions or two buttons sharing
// one name fail here. The loops count from 0 and cast, which relies on both enums being numbered
// without gaps below their counts.
TEST(ControlNames, ActionsKeysAndButtonsReadBackAsTheyAreWritten) {
  for (int a = 0; a < kActionCount; ++a) {
    const auto action = static_cast<Action>(a);
    EXPECT_EQ(actionFromName(actionName(action)), action) << actionName(action);
  }
  for (int b = 0; b < kPadButtons; ++b) {
    const auto button = static_cast<PadButton>(b);
    EXPECT_EQ(padButtonFromName(padButtonName(button)), button) << padButtonName(button);
  }
  // Just the first 28 characters are compared, which ends at the "throw" of the first throw. This
  // pins the order and the ", " between names while leaving the rest of the list free to grow.
  EXPECT_EQ(actionNames().substr(0, 28), "up, down, left, right, throw");
  struct Case {
    const char* name;
    bool known;
  };
  // The refused names mark the borders of the accepted ones: no digits, no capitals, function keys
  // from f1 to f12 without a leading zero, and "shift+" before a function key but not before a
  // letter or the space bar.
  const Case cases[] = {
      {"w", true},       {";", true},         {"space", true},
      {"up", true},      {"escape", true},    {"f1", true},
      {"f12", true},     {"shift+f10", true}, {"pagedown", true},
      {"delete", true},  {"5", false},        {"0", false},
      {"W", false},      {"shift+w", false},  {"f13", false},
      {"f0", false},     {"f01", false},      {"", false},
      {"ctrl+w", false}, {"return", false},   {"shift+space", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<BoundKey> key = boundKeyFromName(c.name);
    ASSERT_EQ(key.has_value(), c.known);
    // A refused name has no key to write back. For an accepted one the very same spelling must
    // return, so "shift+f10" may not come back in another form.
    if (key) {
      EXPECT_EQ(boundKeyName(*key), c.name);
    }
  }
}

// The lines of a settings file, in order: which are taken, which refused for a key given twice,
// and the keys the actions end with.
TEST(ControlLines, AKeyGivenTwiceIsRefusedAndTheRestHold) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> lines;
    // What takeLine answers for each line, in order. L::taken means that the line was understood,
    // not that its key will hold: a line refused later for a clash still gets it.
    std::vector<Controls::Line> taken;
    std::vector<std::pair<Action, const char*>> keys;  // the action's key after the lines
    // What settle() returns, compared word for word, so a change to the wording of a refusal has
    // to be made here too.
    std::vector<std::string> refused;
  };
  using L = Controls::Line;
  // Clashes are judged on the lines together, not one at a time. Swapping up and down works
  // although "down" is still down's key when the first line is read. When a clash stays, the loser
  // falls back to the key it had, or to none, as throw-2 does.
  const Case cases[] = {
      {{{"key.up", "w"}}, {L::taken}, {{Action::up, "w"}, {Action::down, "down"}}, {}},
      {{{"key.throw-1", "j"}, {"key.enter", "space"}},
       {L::taken, L::taken},
       {{Action::throw1, "j"}, {Action::enter, "space"}},
       {}},
      // "q" is quit's own key: refused, unless quit has another.
      {{{"key.up", "q"}},
       {L::taken},
       {{Action::up, "up"}, {Action::quit, "q"}},
       {"key.up = q refused: q is already quit's key; up keeps up"}},
      {{{"key.up", "q"}, {"key.quit", "x"}},
       {L::taken, L::taken},
       {{Action::up, "q"}, {Action::quit, "x"}},
       {}},
      {{{"key.up", "w"}, {"key.down", "w"}},
       {L::taken, L::taken},
       {{Action::up, "w"}, {Action::down, "down"}},
       {"key.down = w refused: w is already up's key; down keeps down"}},
      {{{"key.throw-1", "j"}, {"key.throw-2", "j"}},
       {L::taken, L::taken},
       {{Action::throw1, "j"}, {Action::throw2, "?"}},
       {"key.throw-2 = j refused: j is already throw-1's key; throw-2 has no key of its own"}},
      {{{"key.up", "down"}, {"key.down", "up"}},
       {L::taken, L::taken},
       {{Action::up, "down"}, {Action::down, "up"}},
       {}},
      {{{"key.up", "w"}, {"key.up", "k"}}, {L::taken, L::taken}, {{Action::up, "k"}}, {}},  // the last holds
      {{{"key.picture", "p"}, {"key.scaling", "shift+f5"}},
       {L::taken, L::taken},
       {{Action::picture, "p"}, {Action::scaling, "shift+f5"}, {Action::aspect, "f10"}},
       {}},
      // Not understood: nothing changes.
      {{{"key.jump", "w"}, {"key.up", "5"}, {"key.up", "W"}, {"key.slot-next", "n"}, {"key.none", "n"}},
       {L::bad, L::bad, L::bad, L::bad, L::bad},
       {{Action::up, "up"}},
       {}},
      {{{"pad.z", "throw-1"}, {"pad.a", "fly"}, {"scale", "2"}}, {L::bad, L::bad, L::notMine}, {}, {}},
  };
  for (const Case& c : cases) {
    // Each case starts from the game's own keys, so no line of an earlier case can cause or hide a
    // clash.
    Controls controls;
    std::string trace;
    for (const auto& [name, value] : c.lines) trace += std::string(name) + " = " + value + "; ";
    SCOPED_TRACE(trace);
    std::vector<Controls::Line> taken;
    // The whole list goes in before settle() is called. With key.up = q first and key.quit = x
    // second, settling after the first line would refuse a key that the second line sets free.
    for (const auto& [name, value] : c.lines) taken.push_back(controls.takeLine(name, value));
    EXPECT_EQ(taken, c.taken);
    // This has to come after the last line and before keyOf is asked, since it decides which keys
    // hold.
    EXPECT_EQ(controls.settle(), c.refused);
    for (const auto& [action, key] : c.keys) {
      const std::optional<BoundKey> bound = controls.keyOf(action);
      // An action without a key shows as "?", which is what the table expects of throw-2 once its
      // "j" is refused.
      EXPECT_EQ(bound ? boundKeyName(*bound) : "?", key) << actionName(action);
    }
  }
}

// Pad and keyboard lines go into one Controls but are kept apart, and settle() may be called again
// after more lines: the second call here takes in the key for go-on.
TEST(ControlLines, APadButtonTakesAnyActionAndTheGameKeepsItsOwnKeysWithoutLines) {
  Controls controls;
  EXPECT_EQ(controls.takeLine("pad.a", "go-on"), Controls::Line::taken);
  // "none" is a valid value for a button and silences it, which differs from giving no line: b has
  // no line and keeps throw-2.
  EXPECT_EQ(controls.takeLine("pad.y", "none"), Controls::Line::taken);
  EXPECT_TRUE(controls.settle().empty());
  EXPECT_EQ(controls.actionOfButton(PadButton::a), Action::goOn);
  EXPECT_EQ(controls.actionOfButton(PadButton::y), Action::none);
  EXPECT_EQ(controls.actionOfButton(PadButton::b), Action::throw2);
  EXPECT_TRUE(controls.keyboardAsIs()) << "a pad's line leaves the keyboard alone";
  EXPECT_EQ(controls.takeLine("key.go-on", "h"), Controls::Line::taken);
  controls.settle();
  EXPECT_FALSE(controls.keyboardAsIs());
  // A letter has no HostKey of its own: it is HostKey::other together with its character.
  EXPECT_EQ(controls.actionOfKey({HostKey::other, false, 'h'}), Action::goOn);
  EXPECT_FALSE(controls.actionOfKey({HostKey::other, false, 'g'}).has_value());
  // movedAway tells a key that lost its action from one that is merely unknown. "g" was go-on's
  // key until "h" replaced it, so it is true; "z" never had an action, so it is false.
  EXPECT_TRUE(controls.movedAway({HostKey::other, false, 'g'}));
  EXPECT_FALSE(controls.movedAway({HostKey::other, false, 'z'}));
}

TEST(ActionPresses, EachActionGivesTheGamesKeyOrTheWindowsCommand) {
  struct Case {
    Action action;
    // The order is alt, shift, then a third modifier that stays false in this table.
    KeyModifiers modifiers;
    // True for the repeats of a held key: a walk goes on with them, while a command such as saving
    // the picture is dropped, so holding the key does it once.
    bool repeat;
    std::optional<KeyText> key;
    ViewCommand command;
  };
  // Shift turns aspect into scaling and picture into clip, the same commands those two actions
  // give by themselves. Pointing at a slot gives neither a key nor a command here.
  const Case cases[] = {
      {Action::up, {}, false, KeyText::special(kCodeUp), ViewCommand::none},
      {Action::left, {}, true, KeyText::special(kCodeLeft), ViewCommand::none},
      {Action::throw3, {}, false, KeyText("3"), ViewCommand::none},
      {Action::goOn, {}, false, KeyText("g"), ViewCommand::none},
      {Action::quit, {}, false, KeyText("q"), ViewCommand::none},
      {Action::enter, {true, false, false}, false, KeyText("\r"), ViewCommand::none},  // never Alt+Enter
      {Action::aspect, {}, false, std::nullopt, ViewCommand::toggleAspect},
      {Action::aspect, {false, true, false}, false, std::nullopt, ViewCommand::toggleScaling},
      {Action::scaling, {}, false, std::nullopt, ViewCommand::toggleScaling},
      {Action::fullscreen, {}, false, std::nullopt, ViewCommand::toggleFullscreen},
      {Action::picture, {}, false, std::nullopt, ViewCommand::savePicture},
      {Action::picture, {}, true, std::nullopt, ViewCommand::none},  // a command never repeats
      {Action::picture, {false, true, false}, false, std::nullopt, ViewCommand::toggleClip},
      {Action::clip, {}, false, std::nullopt, ViewCommand::toggleClip},
      {Action::slotNext, {}, false, std::nullopt, ViewCommand::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(actionName(c.action));
    const KeyPress press = pressOfAction(c.action, c.modifiers, c.repeat);
    // Both halves are checked for each case, so an action that gave its key and also set off a
    // command would fail.
    EXPECT_EQ(press.key, c.key);
    EXPECT_EQ(press.command, c.command);
  }
}

// A pad with just these buttons down and its sticks at rest. A plain PadState{} is the pad with
// everything let go.
PadState pressed(std::initializer_list<PadButton> buttons) {
  PadState state;
  for (PadButton b : buttons) state[b] = true;
  return state;
}

// The axes are left x, left y, right x, right y. Y grows downwards, so stick(0, 1) walks down and
// a negative y walks up.
PadState stick(double x, double y) {
  PadState state;
  state.axes = {x, y, 0, 0};
  return state;
}

// Drops the moments, repeat marks and slots, for checks where only the actions and their order
// matter.
std::vector<Action> actionsOf(const std::vector<PadEvent>& events) {
  std::vector<Action> actions;
  actions.reserve(events.size());
  for (const PadEvent& e : events) actions.push_back(e.action);
  return actions;
}

TEST(PadInput, TheStandardButtonsAndTheLeftStickGiveTheGamesActions) {
  struct Case {
    const char* what;
    PadState state;
    std::vector<Action> actions;
  };
  // One pad walks in one direction at a time. The stick follows the axis pushed further, so (-0.6,
  // -0.7) gives up and not left; at 0.45 on both axes it gives nothing.
  const Case cases[] = {
      {"a", pressed({PadButton::a}), {Action::throw1}},
      {"b", pressed({PadButton::b}), {Action::throw2}},
      {"x", pressed({PadButton::x}), {Action::throw3}},
      {"y", pressed({PadButton::y}), {Action::goOn}},
      {"start", pressed({PadButton::start}), {Action::enter}},
      {"back", pressed({PadButton::back}), {Action::quit}},
      {"dpad-up", pressed({PadButton::dpadUp}), {Action::up}},
      {"dpad-down", pressed({PadButton::dpadDown}), {Action::down}},
      {"dpad-left", pressed({PadButton::dpadLeft}), {Action::left}},
      {"dpad-right", pressed({PadButton::dpadRight}), {Action::right}},
      {"two buttons at once", pressed({PadButton::a, PadButton::y}), {Action::throw1, Action::goOn}},
      {"two directions: one walks", pressed({PadButton::dpadUp, PadButton::dpadLeft}), {Action::up}},
      {"the guide", pressed({PadButton::guide}), {}},
      {"the stick inside the dead zone", stick(0.45, -0.45), {}},
      {"the stick right", stick(0.8, 0.1), {Action::right}},
      {"the stick up, further than left", stick(-0.6, -0.7), {Action::up}},
      {"the stick down", stick(0, 1), {Action::down}},
      {"the stick left", stick(-1, 0.2), {Action::left}},
      {"the right stick walks not",
       [] {
         PadState s;
         s.axes = {0, 0, 1, 1};
         return s;
       }(),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // PadInput compares a state with the one before it, so each case needs a new one, with nothing
    // held yet.
    PadInput pads;
    std::vector<PadEvent> events;
    pads.changed(0, c.state, 100, events);
    EXPECT_EQ(actionsOf(events), c.actions);
    for (const PadEvent& e : events) EXPECT_EQ(e.atMs, 100);
    // Held, only a direction gives more (its repeats); let go and pressed again, all give again.
    events.clear();
    // These three calls together must give the actions exactly once: the unchanged state at 200
    // and the release at 300 add nothing, and the new press at 400 gives them again.
    pads.changed(0, c.state, 200, events);
    pads.changed(0, PadState{}, 300, events);
    pads.changed(0, c.state, 400, events);
    EXPECT_EQ(actionsOf(events), c.actions);
  }
}

// A held direction repeats as the X server repeats a held cursor key, each repeat at its own
// moment, from one pad or several; a pad pulled out stops walking.
TEST(PadInput, AHeldDirectionRepeatsAtTheHeldKeysPace) {
  PadInput pads;
  std::vector<PadEvent> events;
  EXPECT_FALSE(pads.nextRepeat().has_value());
  pads.changed(0, stick(0, 1), 1000, events);
  // The moment is absolute, the press at 1000 plus the delay, so a host can use it to set its next
  // wake-up.
  ASSERT_EQ(pads.nextRepeat(), 1000.0 + kKeyRepeatDelayMs);
  pads.repeatsDue(1000 + kKeyRepeatDelayMs - 1, events);
  EXPECT_EQ(events.size(), 1u) << "no repeat before the delay";
  // One late call catches up on what it missed: the press is the first event, and repeats fall due
  // after the delay plus 0, 1, 2 and 3 intervals, five events in all. The extra 5 ms bring no
  // further one.
  pads.repeatsDue(1000 + kKeyRepeatDelayMs + 3 * kKeyRepeatIntervalMs + 5, events);
  ASSERT_EQ(events.size(), 5u);
  for (int i = 1; i < 5; ++i) {
    // A repeat carries the moment it was due, not that of the late call, so the pace stays even
    // however rarely the host asks.
    EXPECT_EQ(events[i],
              (PadEvent{Action::down, 1000.0 + kKeyRepeatDelayMs + (i - 1) * kKeyRepeatIntervalMs, true}));
  }
  // Turning to another direction walks that way at once, and its repeats start afresh.
  events.clear();
  // There is no release in between: the stick's down ends and the pad's left begins in one change,
  // which gives just the new press.
  pads.changed(0, pressed({PadButton::dpadLeft}), 2000, events);
  EXPECT_EQ(events, (std::vector<PadEvent>{{Action::left, 2000}}));
  EXPECT_EQ(pads.nextRepeat(), 2000.0 + kKeyRepeatDelayMs);
  // A second pad walking too: the two repeat in the order of their moments.
  pads.changed(1, pressed({PadButton::dpadUp}), 2010, events);
  events.clear();
  // Pad 0 is due at 2000 plus the delay and pad 1 ten milliseconds later, so this call finds one
  // repeat of each, left before up.
  pads.repeatsDue(2010 + kKeyRepeatDelayMs, events);
  EXPECT_EQ(actionsOf(events), (std::vector<Action>{Action::left, Action::up}));
  // Pad 0 goes while its left is still held, without a state that lets go. Its walk must be
  // forgotten here, or a next repeat would remain after pad 1 is released.
  pads.removed(0);
  pads.changed(1, PadState{}, 3000, events);
  EXPECT_FALSE(pads.nextRepeat().has_value()) << "nothing held: nothing repeats";
}

TEST(PadInput, TheShouldersStepTheSlotPointedAtAndTheTriggerChoosesIt) {
  PadInput pads;
  std::vector<PadEvent> events;
  // The release one millisecond later matters: without it the second of two taps on the same
  // shoulder would be a button still held, and the slot would not move.
  const auto tap = [&](PadButton b, double at) {
    pads.changed(0, pressed({b}), at, events);
    pads.changed(0, PadState{}, at + 1, events);
  };
  EXPECT_EQ(pads.pointedSlot(), 1);
  tap(PadButton::leftShoulder, 10);  // from 1 back round to 9
  tap(PadButton::rightShoulder, 20);
  tap(PadButton::rightShoulder, 30);
  tap(PadButton::rightTrigger, 40);
  // The last number is the slot pointed at after the step: 1 goes back to 9, then on to 1 and 2.
  // The trigger reports slot 2 and leaves the pointer where it is.
  EXPECT_EQ(events, (std::vector<PadEvent>{{Action::slotPrevious, 10, false, 9},
                                           {Action::slotNext, 20, false, 1},
                                           {Action::slotNext, 30, false, 2},
                                           {Action::slotChoose, 40, false, 2}}));
}

}  // namespace
}  // namespace karpo

namespace karpo {
namespace {

// What one key press or one piece of typed text gave: the game's keys (a typed piece as its text),
// and the platform's commands.
struct Given {
  std::vector<std::string> keys;
  std::vector<ViewCommand> commands;
  // Lets a test compare both lists at once, order included. How keys and commands were mixed with
  // each other is not kept.
  bool operator==(const Given&) const = default;
};

// The "typed " in front keeps text apart from a key with the same bytes: a typed 2 reads "typed
// 2", while throw-2's key reads "2".
Given givenOf(const PlayerInput::Out& out) {
  Given given;
  for (const PlatformEvent& e : out.events)
    given.keys.push_back(e.kind == PlatformEvent::Kind::text ? "typed " + e.text : e.key.bytes());
  given.commands = out.commands;
  return given;
}

// The player's keys (karpo.conf's key lines) as a platform meets them: a key given to an action
// plays it, the key it replaced no longer does, a typed line and the digits stay as they are.
TEST(PlayerInput, TheKeysThePlayerChoseAreTheOnesThatPlay) {
  const std::string up = KeyText::special(kCodeUp).bytes(), down = KeyText::special(kCodeDown).bytes();
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> lines;
    bool asIs;  // a name is being typed, a recording watched
    // A function, so that one table can hold typed text and pressed keys alike; the loop runs it
    // once the player's keys are set.
    std::function<void(const PlayerInput&, PlayerInput::Out&)> input;
    Given given;
  };
  const auto type = [](const char* text) {
    return [text](const PlayerInput& in, PlayerInput::Out& out) { in.typed(text, false, 0, out); };
  };
  const auto typeAsIs = [](const char* text) {
    return [text](const PlayerInput& in, PlayerInput::Out& out) { in.typed(text, true, 0, out); };
  };
  // Copies its arguments into the returned function, which runs long after this call has ended;
  // references to them would dangle by then.
  const auto press = [](HostKey key, KeyModifiers modifiers = {}, bool asIs = false) {
    return [=](const PlayerInput& in, PlayerInput::Out& out) {
      in.pressed(key, modifiers, false, asIs, 0, out);
    };
  };
  const KeyModifiers shift{false, true, false}, alt{true, false, false};
  // Letters arrive as typed text and named keys as presses, and both are looked up. A player's
  // letter cuts the text around it, so "awb" gives text, key, text. An old key gives nothing at
  // all, not even its text, and only the exact combination moves: with aspect on "a", F10 is
  // silent but Shift+F10 still works.
  const Case cases[] = {
      {"a remapped key plays", {{"key.up", "w"}}, false, type("w"), {{up}, {}}},
      {"the old key no longer does", {{"key.up", "w"}}, false, press(HostKey::up), {}},
      {"the other keys as they were", {{"key.up", "w"}}, false, press(HostKey::down), {{down}, {}}},
      {"typed text around it stays text",
       {{"key.up", "w"}},
       false,
       type("awb"),
       {{"typed a", up, "typed b"}, {}}},
      {"a name is typed as it is", {{"key.up", "w"}}, true, typeAsIs("w"), {{"typed w"}, {}}},
      {"and its keys are the game's own", {{"key.up", "w"}}, true, press(HostKey::up, {}, true), {{up}, {}}},
      {"a key for go-on", {{"key.go-on", "space"}}, false, type(" "), {{"g"}, {}}},
      {"g no longer goes on", {{"key.go-on", "space"}}, false, type("g"), {}},
      {"a named key for quit", {{"key.quit", "escape"}}, false, press(HostKey::escape), {{"q"}, {}}},
      {"a second key for a throw", {{"key.throw-2", "k"}}, false, type("k"), {{"2"}, {}}},
      {"the digit still throws", {{"key.throw-2", "k"}}, false, type("2"), {{"typed 2"}, {}}},
      {"a refused key changes nothing", {{"key.up", "q"}}, false, type("q"), {{"typed q"}, {}}},
      {"the window's command on a letter",
       {{"key.picture", "p"}},
       false,
       type("p"),
       {{}, {ViewCommand::savePicture}}},
      {"F12 then gives nothing", {{"key.picture", "p"}}, false, press(functionKey(12)), {}},
      {"Shift+F10 keeps the scaling",
       {{"key.aspect", "a"}},
       false,
       press(functionKey(10), shift),
       {{}, {ViewCommand::toggleScaling}}},
      {"F10 alone gives nothing", {{"key.aspect", "a"}}, false, press(functionKey(10)), {}},
      {"Alt+Enter stays full screen",
       {{"key.enter", "space"}},
       false,
       press(HostKey::enter, alt),
       {{}, {ViewCommand::toggleFullscreen}}},
      {"no lines: the game's own keys", {}, false, press(HostKey::up), {{up}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Controls controls;
    for (const auto& [name, value] : c.lines) controls.takeLine(name, value);
    // Settling comes before setControls so that the input gets keys with the clashes decided. With
    // key.up = q refused, q stays quit's own key and passes through as typed text.
    controls.settle();
    PlayerInput input;
    input.setControls(controls);
    PlayerInput::Out out;
    c.input(input, out);
    EXPECT_EQ(givenOf(out), c.given);
  }
}

TEST(PlayerInput, APadsButtonsGiveTheirKeysTheSlotPointedAtIsToldAndChosenByItsDigit) {
  PlayerInput input;
  PlayerInput::Out out;
  std::vector<int> pointed;
  // Presses and lets go, adding to the one shared out, so the keys of several taps pile up in
  // order.
  const auto tap = [&](PadButton b, double at) {
    PadState s;
    s[b] = true;
    input.padChanged(0, s, at, out);
    // The slot is taken out of out as it is noted. Left there, it would be counted again at the
    // next tap, even one that moves no slot.
    if (out.pointedSlot) pointed.push_back(*std::exchange(out.pointedSlot, std::nullopt));
    input.padChanged(0, PadState{}, at + 1, out);
  };
  tap(PadButton::rightShoulder, 10);
  tap(PadButton::rightShoulder, 20);
  tap(PadButton::rightTrigger, 30);
  tap(PadButton::y, 40);
  tap(PadButton::start, 50);
  // The two shoulder taps give no key. They move the pointer from 1 to 3, and the trigger then
  // plays that slot's digit, "3".
  EXPECT_EQ(givenOf(out), (Given{{"3", "g", "\r"}, {}}));
  // The first event is the trigger's and keeps the moment of the pad's change, 30.
  EXPECT_EQ(out.events.at(0).arrivedMs, 30);
  // Only the shoulders tell a slot; the trigger, y and start add nothing to this list.
  EXPECT_EQ(pointed, (std::vector<int>{2, 3}));
  // A button given the picture in karpo.conf: the platform's command.
  Controls controls;
  controls.takeLine("pad.guide", "picture");
  controls.settle();
  // The keys can be changed on an input already in use, and the next tap follows them.
  input.setControls(controls);
  out = {};
  tap(PadButton::guide, 60);
  EXPECT_EQ(givenOf(out), (Given{{}, {ViewCommand::savePicture}}));
  // Pulled out while a direction is held: it walks no more.
  out = {};
  PadState left;
  left[PadButton::dpadLeft] = true;
  input.padChanged(0, left, 100, out);
  // The pad goes without a release being reported, so this call alone has to end the walk.
  input.padRemoved(0);
  input.repeatsDue(2000, out);
  // The one left is from the press at 100; the call for repeats at 2000 added none.
  EXPECT_EQ(givenOf(out), (Given{{KeyText::special(kCodeLeft).bytes()}, {}}));
  EXPECT_FALSE(input.nextRepeat().has_value());
}

}  // namespace
}  // namespace karpo
