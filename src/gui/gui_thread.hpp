// Hands work from any thread to the GUI thread (the thread of the application object).
#pragma once

#include <functional>

namespace morwick::gui {

// Runs task on the GUI thread and returns once it has completed; on the GUI thread itself it
// runs at once. Waits for as long as the task takes (a message box: until dismissed). Does
// nothing when there is no application object.
void run_on_gui_thread(const std::function<void()>& task);

// Queues task for the GUI thread's event loop and returns at once.
void post_to_gui_thread(std::function<void()> task);

}  // namespace morwick::gui
