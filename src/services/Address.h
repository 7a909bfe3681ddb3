#pragma once

#include <QStringView>

#include <algorithm>

// An account's address as the key service makes it and the nodes accept it: the Ed25519 public
// key in 64 lower-case hexadecimal digits. Typed recipients stay free text; payment links and
// contacts, which can carry an address far from where it was made, are held to this form.
inline bool isAddress(QStringView text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}
