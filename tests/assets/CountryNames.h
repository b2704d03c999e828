// The country names every screen and the backend use, letter for letter; each names a flag picture.
#pragma once

#include <array>
#include <string_view>

namespace wickora::asset_test {

// The array size is written out: one name too many does not compile until the number is raised,
// while one too few leaves an empty entry at the end, for which the flag test would look up
// ".png". Spellings such as "Cambodja" or "Vanutau" are part of the key, so changing one here
// means renaming its flag and its manifest entry as well. A new name needs a flag at 1x, @2x and
// @4x, and the flag test compares the counts, so a name listed twice fails it. "None" is not
// listed; that test adds it.
inline constexpr std::array<std::string_view, 195> kCountryNames = {
    "Afghanistan", "Algeria", "Angola", "Antigua & Barbuda", "Argentina", "Armenia", "Australia",
    "Austria", "Azerbaijan", "Bahamas", "Bahrain", "Bangladesh", "Barbados", "Belarus", "Belgium",
    "Belize", "Benin", "Bhutan", "Bolivia", "Bosnia & Herzegovina", "Botswana", "Brazil", "Brunei",
    "Bulgaria", "Burkina Faso", "Burundi", "Cambodja", "Cameroon", "Canada", "Cape Verde",
    "Central African Republic", "Chad", "Chile", "China", "Colombia", "Comoros",
    "Congo Brazzaville", "Congo Kinshasa(Zaire)", "Costa Rica", "Cote D'Ivoire", "Croatia", "Cuba",
    "Cyprus", "Czech Republic", "Denmark", "Djibouti", "Dominica", "Dominican Republic", "Ecuador",
    "Egypt", "El Salvador", "Eritrea", "Estonia", "Ethiopia", "Fiji", "Finland", "France", "Gabon",
    "Gambia", "Georgia", "Germany", "Ghana", "Greece", "Grenada", "Guatemala", "Guinea",
    "Guinea Bissau", "Guyana", "Haiti", "Honduras", "Hong Kong", "Hungary", "Iceland", "India",
    "Indonesia", "Iran", "Iraq", "Ireland", "Italy", "Jamaica", "Japan", "Jordan", "Kazakhstan",
    "Kenya", "Kiribati", "Kuwait", "Kyrgyzstan", "Laos", "Latvia", "Lebanon", "Lesotho", "Liberia",
    "Libya", "Liechtenstein", "Lithuania", "Luxembourg", "Macedonia", "Madagascar", "Malawi",
    "Malaysia", "Maldives", "Mali", "Malta", "Marshall Islands", "Mauritania", "Mauritius",
    "Mexico", "Micronesia", "Moldova", "Monaco", "Mongolia", "Montenegro", "Morocco", "Mozambique",
    "Myanmar(Burma)", "Namibia", "Nauru", "Nepal", "Netherlands", "Netherlands Antilles",
    "New Zealand", "Nicaragua", "Niger", "Nigeria", "North Korea", "Norway", "Oman", "Pakistan",
    "Palau", "Palestine", "Panama", "Papua New Guinea", "Paraguay", "Peru", "Philippines", "Poland",
    "Portugal", "Qatar", "Romania", "Russian Federation", "Rwanda", "Saint Lucia", "Samoa",
    "San Marino", "Sao Tome & Principe", "Saudi Arabia", "Scotland", "Senegal", "Serbia",
    "Seychelles", "Sierra Leone", "Singapore", "Slovakia", "Slovenia", "Solomon Islands", "Somalia",
    "South Africa", "Southern Sudan", "South Korea", "Spain", "Sri Lanka", "St Kitts & Nevis",
    "St Vincent & The Grenadines", "Sudan", "Suriname", "Swaziland", "Sweden", "Switzerland",
    "Syria", "Taiwan", "Tajikistan", "Tanzania", "Thailand", "Timor Leste", "Togo", "Tonga",
    "Trinidad & Tobago", "Tunisia", "Turkey", "Turkmenistan", "Tuvalu", "Uganda", "Ukraine",
    "United Arab Emirates", "United Kingdom(Great Britain)", "United States Of America(USA)",
    "Uruguay", "Uzbekistan", "Vanutau", "Venezuela", "Viet Nam", "West Indies", "Yemen", "Zambia",
    "Zimbabwe",
};

}  // namespace wickora::asset_test
