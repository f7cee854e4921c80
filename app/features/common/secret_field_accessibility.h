#pragma once

class QObject;

namespace nubrela {

// How a screen reader meets a text field that holds a secret (a password, the PIN). The toolkit
// gives such a field the password role but drops its name, and hands out what was typed to
// whoever reads the field's text over the accessibility bus. A field that declares
//     readonly property string secretFieldName: <its caption>
// is served here instead: the password role while its text is hidden, its caption as its name,
// and one bullet per character as its text. Shown on the operator's request, it reads as any field.
// Installed once, before the first window.
void installSecretFieldAccessibility();

// Whether the object is such a field (for tests).
bool isSecretField(const QObject *object);

} // namespace nubrela
