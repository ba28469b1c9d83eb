#include "queue_commande.h"

namespace commande {

namespace {

bool Blanc(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Backslashes are literal unless a quote follows: 2n of them and a quote
// give n and a delimiter, 2n+1 give n and a literal quote. Inside quotes,
// "" is a literal quote and the quoted part goes on.
std::vector<std::string> DecoupeQueue(std::string_view queue) {
    std::vector<std::string> arguments;
    std::size_t i = 0;
    while (true) {
        while (i < queue.size() && Blanc(queue[i])) ++i;
        if (i == queue.size()) return arguments;
        std::string argument;
        bool entreGuillemets = false;
        while (i < queue.size() && (entreGuillemets || !Blanc(queue[i]))) {
            std::size_t barres = 0;
            while (i < queue.size() && queue[i] == '\\') ++barres, ++i;
            if (i < queue.size() && queue[i] == '"') {
                argument.append(barres / 2, '\\');
                if (barres % 2 == 1) {
                    argument += '"';
                } else if (entreGuillemets && i + 1 < queue.size() && queue[i + 1] == '"') {
                    argument += '"';
                    ++i;
                } else {
                    entreGuillemets = !entreGuillemets;
                }
                ++i;
            } else {
                argument.append(barres, '\\');
                if (i < queue.size() && (entreGuillemets || !Blanc(queue[i]))) argument += queue[i++];
            }
        }
        arguments.push_back(argument);
    }
}

}  // namespace commande
