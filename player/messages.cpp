/*
 * Puts the subject into a message template; without a "%s" the template comes back unchanged.
 */
#include "player/messages.h"

std::string compose_message_text(const std::string& template_text, const std::string& subject) {
    const size_t at = template_text.find("%s");
    if (at == std::string::npos) return template_text;
    return template_text.substr(0, at) + subject + template_text.substr(at + 2);
}
