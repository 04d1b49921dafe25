def check_folder(folder):
    pass
