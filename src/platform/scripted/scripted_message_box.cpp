// MessageBoxA: answered from the scripted list and recorded; an injected failure answers it as text
// instead (message_box_text.h), as the SDL backend does with a box it cannot show.
#include "formats/text_encoding.h"
#include "platform/message_box_text.h"
#include "platform/scripted/scripted_backend.h"

using namespace scripted_backend;

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  Log("MessageBoxA");
  const std::string textBytes = text ? text : "";
  const std::string captionBytes = caption ? caption : "";
  if (Failing(scripted::Step::MessageBox)) {
    int answer = AnswerMessageBoxAsText(Windows1250ToUtf8(captionBytes.c_str()),
                                        Windows1250ToUtf8(textBytes.c_str()), type, stdin, stderr, false);
    state->boxes.push_back(
        {textBytes, captionBytes, type, answer, scripted::LiveWindows(), state->displayChanged, false});
    return answer;
  }
  int answer = DefaultMessageBoxAnswer(type);
  if (!state->answers.empty()) {
    answer = state->answers.front();
    state->answers.pop_front();
  }
  state->boxes.push_back(
      {textBytes, captionBytes, type, answer, scripted::LiveWindows(), state->displayChanged, true});
  return answer;
}
