#pragma once

// The demo's AI teacher.
namespace demo {

// Every answer breaks off after `pieces` pieces of it, to try a stream that fails; 0 or less
// lets answers end as they should.
void dropChatAfter(int pieces);

} // namespace demo
