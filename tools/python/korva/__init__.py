# SPDX-License-Identifier: MIT
"""QSL routes of the Korva manager list, through libkorva.so.2."""
