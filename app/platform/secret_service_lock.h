#pragma once

namespace nubrela {

// Whether the desktop's Secret Service holds its default collection locked. A locked collection
// answers a lookup as if nothing were stored, so an absent answer is only trusted when this is
// false. False when there is no Secret Service or no default collection to ask.
bool secretServiceDefaultCollectionLocked();

} // namespace nubrela
