"""Published reference values of the validation report, each with its source.

Only values whose source is named here are used; where a value came through a secondary
source, the citation says so.
"""

# Conversion factors g: mean glandular dose per unit incident air kerma at the upper breast
# surface (no backscatter), 50 % glandular breast, mGy/mGy, by thickness (cm) and first HVL
# (mm Al). Dance 1990 and Dance et al. 2000, as tabulated in the European protocol;
# transcribed through a secondary source (a public dose calculator's data file).
DANCE_G_HVLS = [0.30, 0.35, 0.40, 0.45, 0.50, 0.55, 0.60]
DANCE_G = {
    2.0: [0.390, 0.433, 0.473, 0.509, 0.543, 0.573, 0.587],
    3.0: [0.274, 0.309, 0.342, 0.374, 0.406, 0.437, 0.466],
    4.0: [0.207, 0.235, 0.261, 0.289, 0.318, 0.346, 0.374],
    4.5: [0.183, 0.208, 0.232, 0.258, 0.285, 0.311, 0.339],
    5.0: [0.164, 0.187, 0.209, 0.232, 0.258, 0.287, 0.310],
}

# Spectrum factors s (Dance et al. 2000). W/Al depends on the thickness (Dance et al. 2009)
# and is not in our reference list: None.
DANCE_S = {"MoMo": 1.000, "MoRh": 1.017, "W-Rh": 1.042, "W-Al": None}

# Typical first HVLs with a compression plate, mm Al (European protocol, 4th edition, 2006):
# (combination, kV) -> (HVL, tolerance).
PROTOCOL_HVL = {
    ("MoMo", 25): (0.33, 0.02), ("MoMo", 28): (0.36, 0.02), ("MoMo", 31): (0.39, 0.02),
    ("MoRh", 25): (0.40, 0.02), ("MoRh", 28): (0.42, 0.02), ("MoRh", 31): (0.44, 0.02),
    ("W-Rh", 25): (0.52, 0.03), ("W-Rh", 28): (0.54, 0.03), ("W-Rh", 31): (0.56, 0.03),
}

# AAPM TG-195 (Sechopoulos et al. 2015), case 1: 30 kV Mo/Mo, 0.0386 mm Mo, 15 degree anode.
TG195_MOMO_30KV_HVL = 0.3431

CITATIONS = {
    "dance1990": "D. R. Dance, Monte Carlo calculation of conversion factors for the estimation "
                 "of mean glandular breast dose, Phys. Med. Biol. 35 (1990) 1211–1219.",
    "dance2000": "D. R. Dance, C. L. Skinner, K. C. Young, J. R. Beckett, C. J. Kotre, Additional "
                 "factors for the estimation of mean glandular breast dose using the UK mammography "
                 "dosimetry protocol, Phys. Med. Biol. 45 (2000) 3225–3240.",
    "dance2009": "D. R. Dance, K. C. Young, R. E. van Engen, Further factors for the estimation of mean "
                 "glandular dose using the United Kingdom, European and IAEA breast dosimetry protocols, "
                 "Phys. Med. Biol. 54 (2009) 4361–4372.",
    "euref": "European guidelines for quality assurance in breast cancer screening and diagnosis, "
             "4th edition (European Commission, 2006): the European protocol for the quality control "
             "of the physical and technical aspects of mammography screening.",
    "boone1999": "J. M. Boone, Glandular breast dose for monoenergetic and high-energy x-ray beams: "
                 "Monte Carlo assessment, Radiology 213 (1999) 23–37.",
    "boone2002": "J. M. Boone, Normalized glandular dose (DgN) coefficients for arbitrary x-ray spectra "
                 "in mammography: computer-fit values of Monte Carlo derived data, Med. Phys. 29 (2002) "
                 "869–875.",
    "hammerstein1979": "G. R. Hammerstein, D. W. Miller, D. R. White, M. E. Masterson, H. Q. Woodard, "
                       "J. S. Laughlin, Absorbed radiation dose in mammography, Radiology 130 (1979) 485–491.",
    "tg195": "I. Sechopoulos et al., Monte Carlo reference data sets for imaging research: the report "
             "of AAPM Task Group 195, Med. Phys. 42 (2015) 5679–5691.",
    "nist": "J. H. Hubbell, S. M. Seltzer, Tables of X-ray mass attenuation coefficients and mass "
            "energy-absorption coefficients, NIST Standard Reference Database 126 (NISTIR 5632, 1995; "
            "online version 1.4, 2004).",
    "mqsa": "U.S. Code of Federal Regulations, 21 CFR 1020.30(m): minimum HVL of mammography units, "
            "kVp/100 + 0.03 mm Al (measured with the compression device in the beam).",
}
