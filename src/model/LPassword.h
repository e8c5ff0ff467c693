#pragma once
// A processor's password as both front ends make it from what was typed: the
// window's password boxes and ostrel's password (prompt, file, environment)
// use this one rule, so that a processor locked from one unlocks from the
// other.
//
// - Upper case: a letter becomes its upper case when Unicode gives it one
//   upper-case character (its simple mapping) and the code page of names
//   holds that character; every other character stays as typed. So a
//   password never changes its length while it is turned (the sharp s stays
//   a sharp s, not "SS"; "ŉ" stays, not "ʼN"), and what a box shows is what
//   is sent: a letter whose upper case the code page cannot send (the micro
//   sign in code page 1252, whose upper case is a Greek capital) stays as
//   it is rather than become a character that would be refused. The same
//   on every machine: our own table, no locale.
// - Encoding: the text, so turned, in the code page of names; the processor
//   keeps four bytes, a shorter password followed by zero bytes
//   (PasswordCode). A control character (C0, DEL, C1) is no password
//   character. Whatever the rule refuses (every Problem below), the boxes
//   refuse too, typed or pasted, and say why in ostrel's words, so no
//   processor locked from the window holds a password ostrel cannot give.
// - The clear text: each copy this rule makes is wiped once it has served,
//   and the front ends wipe theirs with WipeSecret.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "LCmd.h"
#include "LNameCodec.h"

namespace ostrel {

// A character's upper case by the rule above, in that code page.
char32_t PasswordUpperCase(char32_t code, NameCodePage page);
// A UTF-8 text with every character turned so; bytes that are not UTF-8 stay.
std::string PasswordUpperCase(std::string_view utf8, NameCodePage page);

// The four bytes of a typed password.
struct EncodedPassword {
    enum class Problem {
        None,
        ControlCharacter,   // one of its characters is a control character, which no box takes
        MissingCharacter,   // the code page cannot hold one of its characters
        TooManyCharacters,  // more than four characters
        TooManyBytes,       // four characters or fewer, but more than four bytes
    };
    EncodedPassword() = default;
    EncodedPassword(const EncodedPassword&) = delete;
    EncodedPassword& operator=(const EncodedPassword&) = delete;
    ~EncodedPassword();

    // Upper-cased and encoded; a longer text's first four bytes, cut at a
    // character boundary (a front end that refuses a longer one sends none).
    PasswordCode bytes{};
    Problem problem = Problem::None;
};

// Turns and encodes a typed password (UTF-8) in the code page.
void EncodePassword(std::string_view utf8, NameCodePage page, EncodedPassword& out);

// Why the rule refuses a password, in the words both front ends give: ostrel
// on its error line, the window beside the password box. They name neither
// the password nor a character of it. Empty for Problem::None.
std::string PasswordProblemText(EncodedPassword::Problem problem, NameCodePage page);

// Overwrites a secret in a way the compiler keeps.
void WipeSecret(void* data, std::size_t size);
// Overwrites the text and empties it.
void WipeSecret(std::string& text);
void WipeSecret(PasswordCode& bytes);

}  // namespace ostrel
